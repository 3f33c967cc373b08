/*
 * Lists the instruction sets the processor reports by reading CPUID leaves through a
 * ProcessorRegisters pair of cpuid and xgetbv functions. The `_on` forms work on any such pair,
 * and the plain forms pass run_cpuid and read_xgetbv. Each table ties one register bit of a leaf
 * to a code: leaf 1 uses standardBits, leaf 7 uses structuredBits and avx512Bits, and leaf
 * 0x80000001 uses extendedBits. Codes that need AVX state are added only after XGETBV shows that
 * the system saves that state.
 */
#include "cpu_features.h"
#include "cpu_features_p.h"

#include "cpu_registers.h"

#include <cstring>

namespace {

// The values index the four-word array that cpuid fills, eax at 0 through edx at 3.
enum Register { eax, ebx, ecx, edx };

struct FeatureBit
{
    Register reg;
    unsigned bit;
    std::uint32_t code;
};

const FeatureBit standardBits[] = {
    {edx, 22, 3}, {edx, 23, 2}, {edx, 25, 4}, {edx, 26, 5}, {ecx, 0, 6},   {ecx, 9, 7},
    {ecx, 19, 9}, {ecx, 20, 10}, {ecx, 25, 11}, {ecx, 28, 32}, {ecx, 12, 35},
};

const FeatureBit structuredBits[] = {
    {ebx, 4, 25}, {ebx, 3, 26}, {ebx, 8, 27}, {ebx, 19, 28}, {ebx, 14, 29}, {ebx, 29, 30},
};

const FeatureBit avx512Bits[] = {
    {ebx, 16, 15}, {ebx, 28, 16}, {ebx, 26, 17}, {ebx, 27, 18}, {ebx, 31, 19},
    {ebx, 30, 20}, {ebx, 17, 22}, {ebx, 21, 23}, {ecx, 1, 24},
};

const FeatureBit extendedBits[] = {
    {edx, 29, 36}, {edx, 0, 37}, {edx, 30, 0}, {edx, 31, 1},
    {ecx, 5, 26},  {ecx, 6, 27}, {ecx, 16, 28}, {ecx, 11, 29},
};

constexpr std::uint32_t extendedLeaves = 0x80000000;
// XCR0 bits 1, 2, 5, 6 and 7: SSE, AVX, opmask and both halves of ZMM state.
constexpr std::uint64_t avx512State = 0xE6;

bool is_set(const std::uint32_t (&registers)[4], Register reg, unsigned bit)
{
    // The register is shifted right by `bit` and the lowest bit is kept: bit 5 of 0x20 gives 1.
    return (registers[reg] >> bit) & 1u;
}

template<std::size_t N>
void append_set_bits(std::vector<std::uint32_t> &codes, const std::uint32_t (&registers)[4],
                   const FeatureBit (&bits)[N])
{
    // Codes are pushed in table order, so the output order follows the tables.
    for (const FeatureBit &feature : bits) {
        if (is_set(registers, feature.reg, feature.bit))
            codes.push_back(feature.code);
    }
}

ProcessorRegisters this_processor()
{
    return {run_cpuid, read_xgetbv};
}

} // namespace

bool os_supports_avx_on(const ProcessorRegisters &processor)
{
    std::uint32_t registers[4];
    processor.cpuid(registers, 1);
    // Leaf 1 ECX bit 27 (OSXSAVE) must be set before XGETBV may be run, and bit 28 (AVX) must be
    // set too.
    if (!is_set(registers, ecx, 27) || !is_set(registers, ecx, 28))
        return false;
    // Both XCR0 bits 1 and 2 must be set, meaning the system saves SSE and AVX state.
    return (processor.xgetbv(0) & 0x6) == 0x6;
}

std::vector<std::uint32_t> cpu_instruction_sets_on(const ProcessorRegisters &processor)
{
    std::uint32_t registers[4];
    processor.cpuid(registers, 0);
    const std::uint32_t highestLeaf = registers[eax];
    processor.cpuid(registers, extendedLeaves);
    const std::uint32_t highestExtendedLeaf = registers[eax];

    std::vector<std::uint32_t> codes;
    // Leaf 1 is read only if leaf 0 reports it exists; otherwise its bits would not be valid.
    if (highestLeaf > 0) {
        processor.cpuid(registers, 1);
        append_set_bits(codes, registers, standardBits);
    }
    if (highestLeaf >= 7) {
        // This runs before cpuid(7) because it calls cpuid(1) on the same registers array, which
        // would overwrite the leaf 7 results.
        const bool avx = os_supports_avx_on(processor);
        processor.cpuid(registers, 7);
        if (avx && is_set(registers, ebx, 5))
            codes.push_back(13);
        append_set_bits(codes, registers, structuredBits);
        // Every bit of avx512State must be set, not just some of them.
        if (avx && (processor.xgetbv(0) & avx512State) == avx512State) {
            codes.push_back(14);
            append_set_bits(codes, registers, avx512Bits);
        }
        if (is_set(registers, ecx, 0))
            codes.push_back(31);
    }
    // The highest extended leaf must be above 0x80000000 for leaf 0x80000001 to exist.
    if (highestExtendedLeaf > extendedLeaves) {
        processor.cpuid(registers, extendedLeaves + 1);
        append_set_bits(codes, registers, extendedBits);
    }
    return codes;
}

std::string cpu_vendor_id_on(const ProcessorRegisters &processor)
{
    std::uint32_t registers[4];
    processor.cpuid(registers, 0);
    // The vendor string is built from EBX, EDX and ECX in that order, four bytes each. The
    // thirteenth byte stays zero to end the string.
    char vendor[13] = {};
    std::memcpy(vendor, &registers[ebx], 4);
    std::memcpy(vendor + 4, &registers[edx], 4);
    std::memcpy(vendor + 8, &registers[ecx], 4);
    return vendor;
}

bool os_supports_avx()
{
    return os_supports_avx_on(this_processor());
}

std::vector<std::uint32_t> cpu_instruction_sets()
{
    return cpu_instruction_sets_on(this_processor());
}

std::string cpu_vendor_id()
{
    return cpu_vendor_id_on(this_processor());
}
