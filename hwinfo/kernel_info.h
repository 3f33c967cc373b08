#pragma once

#include <cstdint>

enum class KernelKind : std::uint32_t {
    linux = 1,
    darwin = 2,
    other = 3,
};

struct KernelInfo
{
    KernelKind kind = KernelKind::other;
    std::uint32_t major = 0;
    std::uint32_t minor = 0;
    std::uint32_t patch = 0;
    std::uint32_t build = 0;
};

// The running kernel's name and the first four numbers of its release.
KernelInfo kernel_info();
