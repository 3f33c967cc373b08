#pragma once

#include <cstdint>

// Executes CPUID for `leaf` (sub-leaf 0) and stores EAX, EBX, ECX and EDX in
// `registers`, in this order. Off x86-64 the words are all 0.
void run_cpuid(std::uint32_t (&registers)[4], std::uint32_t leaf);

// The extended control register `index` as XGETBV reads it; 0 off x86-64 and
// on processors that do not report OSXSAVE (XGETBV would fault there).
// Register 0 always exists where OSXSAVE is reported.
std::uint64_t read_xgetbv(std::uint32_t index);
