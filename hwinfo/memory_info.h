#pragma once

#include <cstdint>

// All figures in bytes.
struct MemoryInfo
{
    std::uint64_t physical_available = 0;
    std::uint64_t physical_total = 0;
    std::uint64_t virtual_available = 0;
    std::uint64_t virtual_total = 0;
};

// The kernel's memory figures; all 0 when "/proc/meminfo" cannot be read.
MemoryInfo memory_info();
