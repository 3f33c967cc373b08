#pragma once

// Seams of cpu_features.cpp: the same probes over register words that tests
// supply in place of the processor's.

#include "cpu_features.h"

#include <functional>

struct ProcessorRegisters
{
    std::function<void(std::uint32_t (&registers)[4], std::uint32_t leaf)> cpuid;
    std::function<std::uint64_t(std::uint32_t index)> xgetbv;
};

bool os_supports_avx_on(const ProcessorRegisters &processor);
std::vector<std::uint32_t> cpu_instruction_sets_on(const ProcessorRegisters &processor);
std::string cpu_vendor_id_on(const ProcessorRegisters &processor);
