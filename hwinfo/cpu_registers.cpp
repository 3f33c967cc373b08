/*
 * Wraps the CPUID and XGETBV instructions on x86-64 and gives all-zero words on any other target.
 */
#include "cpu_registers.h"

#if defined(__x86_64__)
#include <cpuid.h>
#endif

void run_cpuid(std::uint32_t (&registers)[4], std::uint32_t leaf)
{
#if defined(__x86_64__)
    __cpuid_count(leaf, 0, registers[0], registers[1], registers[2], registers[3]);
#else
    (void)leaf;
    registers[0] = registers[1] = registers[2] = registers[3] = 0;
#endif
}

std::uint64_t read_xgetbv(std::uint32_t index)
{
#if defined(__x86_64__)
    constexpr std::uint32_t osxsaveBit = 1u << 27;
    std::uint32_t registers[4];
    run_cpuid(registers, 1);
    // Bit 27 of ECX from leaf 1 is OSXSAVE; without it XGETBV would fault, so 0 is returned
    // instead.
    if (!(registers[2] & osxsaveBit))
        return 0;
    std::uint32_t low = 0;
    std::uint32_t high = 0;
    __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(index));
    // XGETBV leaves the high half in EDX and the low half in EAX.
    return (std::uint64_t(high) << 32) | low;
#else
    (void)index;
    return 0;
#endif
}
