#pragma once

#include <cstdint>

struct CpuQuantities
{
    std::uint32_t logical = 0;
    std::uint32_t physical = 0;
    std::uint32_t packages = 0;
};

// Processors online, logical processors per package and number of packages.
CpuQuantities cpu_quantities();
