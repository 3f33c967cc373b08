#include "kernel_info.h"
#include "kernel_info_p.h"

#include <cstdlib>
#include <cstring>

#include <sys/utsname.h>

KernelInfo kernel_info_of(const char *systemName, const char *release)
{
    KernelInfo kernel;
    if (std::strcmp(systemName, "Linux") == 0)
        kernel.kind = KernelKind::linux;
    else if (std::strcmp(systemName, "Darwin") == 0)
        kernel.kind = KernelKind::darwin;

    // Numbers are separated by any one character: 5.4.0-42-generic gives 5, 4, 0, 42.
    std::uint32_t *const numbers[] = {&kernel.major, &kernel.minor, &kernel.patch, &kernel.build};
    char *end = nullptr;
    *numbers[0] = static_cast<std::uint32_t>(std::strtoul(release, &end, 10));
    for (std::size_t next = 1; next < 4 && *end != '\0'; ++next)
        *numbers[next] = static_cast<std::uint32_t>(std::strtoul(end + 1, &end, 10));
    return kernel;
}

KernelInfo kernel_info()
{
    utsname names;
    if (::uname(&names) != 0)
        return kernel_info_of("", "");
    return kernel_info_of(names.sysname, names.release);
}
