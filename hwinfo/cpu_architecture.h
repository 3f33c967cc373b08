#pragma once

#include <cstdint>

enum class CpuArchitecture : std::uint32_t {
    x64 = 0,
    arm = 1,
    itanium = 2,
    x86 = 3,
    unknown = 4,
};

// The processor architecture the kernel reports for this machine.
CpuArchitecture cpu_architecture();
