/*
 * Turns the machine name that uname reports into a CpuArchitecture, with the matching kept in
 * cpu_architecture_of so that it works on any string.
 */
#include "cpu_architecture.h"
#include "cpu_architecture_p.h"

#include <sys/utsname.h>

CpuArchitecture cpu_architecture_of(const std::string &machine)
{
    if (machine == "x86_64")
        return CpuArchitecture::x64;
    // Only 32-bit ARM kernels name themselves "arm..."; 64-bit ones say "aarch64".
    if (machine.compare(0, 3, "arm") == 0)
        return CpuArchitecture::arm;
    if (machine == "ia64" || machine == "IA64")
        return CpuArchitecture::itanium;
    // Only "i686" counts as x86; "i386" or "i586" give unknown.
    if (machine == "i686")
        return CpuArchitecture::x86;
    return CpuArchitecture::unknown;
}

CpuArchitecture cpu_architecture()
{
    utsname names;
    if (::uname(&names) != 0)
        return CpuArchitecture::unknown;
    return cpu_architecture_of(names.machine);
}
