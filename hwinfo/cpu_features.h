#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The processor supports AVX and the operating system saves its registers.
bool os_supports_avx();

// Codes (0 to 37) of the instruction sets the processor reports, in the order
// they are found.
std::vector<std::uint32_t> cpu_instruction_sets();

// The twelve-character vendor identification of CPUID leaf 0.
std::string cpu_vendor_id();
