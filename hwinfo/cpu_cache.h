#pragma once

#include <cstdint>

enum class CacheType : std::uint32_t {
    unified = 0,
    instruction = 1,
    data = 2,
    trace = 3,
};

struct CacheInfo
{
    std::uint64_t size = 0;
    std::uint64_t line_size = 0;
    std::uint8_t associativity = 0;
    CacheType type = CacheType::unified;
};

// The cache of processor 0 that the kernel lists as index `level`; fields the
// kernel does not describe stay 0.
CacheInfo cpu_cache(std::uint32_t level);
