/*
 * Turns uname's system name and release into a KernelInfo; a failing uname gives the record for
 * empty texts, kind other with all numbers 0.
 */
#include "kernel_info.h"
#include "kernel_info_p.h"

#include "version_numbers.h"

#include <cstring>

#include <sys/utsname.h>

KernelInfo kernel_info_of(const char *systemName, const char *release)
{
    KernelInfo kernel;
    // Only an exact "Linux" or "Darwin" changes the kind from its default, other.
    if (std::strcmp(systemName, "Linux") == 0)
        kernel.kind = KernelKind::linux;
    else if (std::strcmp(systemName, "Darwin") == 0)
        kernel.kind = KernelKind::darwin;

    // Reads up to the end of the release: "5.4.0-42-generic" gives 5, 4, 0, 42.
    read_version_numbers(release, '\0', {&kernel.major, &kernel.minor, &kernel.patch, &kernel.build});
    return kernel;
}

KernelInfo kernel_info()
{
    utsname names;
    if (::uname(&names) != 0)
        return kernel_info_of("", "");
    return kernel_info_of(names.sysname, names.release);
}
