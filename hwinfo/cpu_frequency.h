#pragma once

#include <cstdint>

// The processor's frequency in Hz: the largest figure of the kernel, the
// firmware's processor table and lscpu; 0 when none gives one.
std::uint64_t cpu_frequency();
