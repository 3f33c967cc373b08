/*
 * Tests the processor readers with inputs fixed per data row. The architecture comes from a
 * machine name, and vendor and instruction sets come from CPUID and XGETBV through a
 * ProcessorRegisters pair of callbacks. Key look-ups and package counts run over /proc/cpuinfo
 * text, and cache attributes come from sysfs-shaped directories. fakeProcessor answers CPUID from
 * a leaf table, so each row fixes every register the reader sees. registers_agreeWithKernelFlags
 * instead runs the real instructions and checks them against the kernel's flags line. Recorded
 * files from other machines are reached through fixture().
 */
#include "cpu_architecture_p.h"
#include "cpu_cache_p.h"
#include "cpu_features_p.h"
#include "cpu_quantities_p.h"
#include "cpu_vendor_p.h"
#include "fake_tools.h"
#include "hang_limit.h"
#include "test_files.h"

#include <QtTest>

#include <algorithm>
#include <array>
#include <fstream>
#include <map>
#include <sstream>

#include <unistd.h>

namespace {

using Leaves = std::map<std::uint32_t, std::array<std::uint32_t, 4>>;

// A processor that answers CPUID from a table (unlisted leaves read 0) and
// XGETBV with a fixed XCR0.
ProcessorRegisters fakeProcessor(const Leaves &leaves, std::uint64_t xcr0)
{
    // Both lambdas capture by value, so the returned callbacks own copies of the table and of xcr0
    // and outlive the arguments. A leaf missing from the table sets all four registers to 0, and
    // XGETBV gives xcr0 only for index 0 and 0 for any other index.
    return {[leaves](std::uint32_t (&registers)[4], std::uint32_t leaf) {
                const auto found = leaves.find(leaf);
                for (int i = 0; i < 4; ++i)
                    registers[i] = found == leaves.end() ? 0 : found->second[i];
            },
            [xcr0](std::uint32_t index) { return index == 0 ? xcr0 : 0; }};
}

// Sets each listed bit in one 32-bit word; for example bits({5, 3}) is 0x28 and bits({0, 1}) is 3.
std::uint32_t bits(std::initializer_list<unsigned> positions)
{
    std::uint32_t word = 0;
    for (unsigned position : positions)
        word |= 1u << position;
    return word;
}

// Joins the codes with single spaces in the order the reader returned them, so a row's expected
// text checks the order as well as the members. No codes give "".
QString codesText(const std::vector<std::uint32_t> &codes)
{
    QStringList texts;
    for (std::uint32_t code : codes)
        texts << QString::number(code);
    return texts.join(QLatin1Char(' '));
}

std::string fixture(const QString &relative)
{
    return fixturePath(relative).toStdString();
}

// Returns the words of the first line that starts with "flags", or an empty set when the file or
// such a line is missing.
QSet<QString> cpuinfoFlags()
{
    std::ifstream cpuinfo("/proc/cpuinfo");
    std::string line;
    while (std::getline(cpuinfo, line)) {
        // rfind with start position 0 can only match at index 0, which makes this a starts-with
        // test.
        if (line.rfind("flags", 0) == 0) {
            // If the line had no ':', find returns npos and npos + 1 wraps to 0, so the whole line
            // would be split.
            const QStringList flags = QString::fromStdString(line.substr(line.find(':') + 1))
                                          .split(QLatin1Char(' '), Qt::SkipEmptyParts);
            return QSet<QString>(flags.begin(), flags.end());
        }
    }
    return {};
}

// Bit positions in leaf 1's ECX word, the third register of a table row; the rows below combine
// them to gate the AVX-dependent codes.
constexpr std::uint32_t osxsave = 1u << 27;
constexpr std::uint32_t avx = 1u << 28;

} // namespace

// Registered so the leaf map and both enums can be stored as QTest column values.
Q_DECLARE_METATYPE(Leaves)
Q_DECLARE_METATYPE(CpuArchitecture)
Q_DECLARE_METATYPE(CacheType)

class TestHwinfoProcessor : public QObject
{
    Q_OBJECT

private slots:
    void cpuArchitecture_data();
    void cpuArchitecture();
    void instructionSets_data();
    void instructionSets();
    void vendorId_data();
    void vendorId();
    void registers_agreeWithKernelFlags();
    void cpuinfoValue_data();
    void cpuinfoValue();
    void cpuinfoValue_readsRecordedFiles_data();
    void cpuinfoValue_readsRecordedFiles();
    void quantities_data();
    void quantities();
    void quantities_readRecordedFiles_data();
    void quantities_readRecordedFiles();
    void cacheSize_data();
    void cacheSize();
    void cacheType_data();
    void cacheType();
    void cache_readsRecordedDirectories_data();
    void cache_readsRecordedDirectories();
};

void TestHwinfoProcessor::cpuArchitecture_data()
{
    QTest::addColumn<QString>("machine");
    QTest::addColumn<CpuArchitecture>("architecture");
    // Names are matched whole: "x86_64_v2" is unknown rather than x64, and of the 32-bit x86 names
    // shown only i686 maps to x86.
    QTest::newRow("x86_64") << "x86_64" << CpuArchitecture::x64;
    QTest::newRow("32-bit arm") << "armv7l" << CpuArchitecture::arm;
    // aarch64 gets no arm value; only the 32-bit "armv7l" does.
    QTest::newRow("64-bit arm is not arm...") << "aarch64" << CpuArchitecture::unknown;
    QTest::newRow("ia64") << "ia64" << CpuArchitecture::itanium;
    // The Itanium name is accepted in both lower and upper case.
    QTest::newRow("IA64") << "IA64" << CpuArchitecture::itanium;
    QTest::newRow("i686") << "i686" << CpuArchitecture::x86;
    QTest::newRow("i386") << "i386" << CpuArchitecture::unknown;
    QTest::newRow("x86_64 prefix only") << "x86_64_v2" << CpuArchitecture::unknown;
    QTest::newRow("empty") << "" << CpuArchitecture::unknown;
}

void TestHwinfoProcessor::cpuArchitecture()
{
    QFETCH(QString, machine);
    QFETCH(CpuArchitecture, architecture);
    QCOMPARE(cpu_architecture_of(machine.toStdString()), architecture);
}

void TestHwinfoProcessor::instructionSets_data()
{
    QTest::addColumn<Leaves>("leaves");
    QTest::addColumn<quint64>("xcr0");
    QTest::addColumn<QString>("codes");

    // 0x80000000 is the first extended leaf, and its EAX gives the highest extended leaf.
    const std::uint32_t extended = 0x80000000;
    // With no table every leaf reads 0, including both highest-leaf counts, so no code is
    // reported.
    QTest::newRow("no leaves") << Leaves{} << quint64(0) << "";
    // Leaf 0 EAX of 1 makes leaf 1 the highest standard leaf. The seven codes come out in the
    // reader's own table order, not in bit order, which is why the expected string is not sorted.
    QTest::newRow("leaf 1 in table order")
        << Leaves{{0, {1, 0, 0, 0}}, {1, {0, 0, bits({12, 28, 0}), bits({26, 25, 23, 22})}}}
        << quint64(0) << "3 2 4 5 6 32 35";
    // The highest standard leaf is 6, so leaf 7's all-ones words are never read. Only leaf 1 ECX
    // bit 9 yields a code, 7, which the kernel-flag test pairs with ssse3.
    QTest::newRow("leaf 7 only when the highest leaf reaches it")
        << Leaves{{0, {6, 0, 0, 0}}, {1, {0, 0, bits({9}), 0}}, {7, {0, ~0u, ~0u, 0}}}
        << quint64(0xE7) << "7";
    // This row and the next differ only in XCR0, 0x3 against 0x7. Code 13, which the kernel-flag
    // test pairs with avx2, appears only with 0x7, while 26 from leaf 7 EBX bit 3 appears in both.
    QTest::newRow("AVX2 needs the OS to save YMM state")
        << Leaves{{0, {7, 0, 0, 0}}, {1, {0, 0, osxsave | avx, 0}}, {7, {0, bits({5, 3}), 0, 0}}}
        << quint64(0x3) << "32 26";
    QTest::newRow("AVX2 with YMM state")
        << Leaves{{0, {7, 0, 0, 0}}, {1, {0, 0, osxsave | avx, 0}}, {7, {0, bits({5, 3}), 0, 0}}}
        << quint64(0x7) << "32 13 26";
    // This pair also differs only in XCR0, 0x7 against 0xE7. With 0x7 only 32 and 31 come out;
    // with 0xE7 the codes 14, 15, 19 and 24 join them.
    QTest::newRow("AVX-512 needs ZMM state")
        << Leaves{{0, {7, 0, 0, 0}}, {1, {0, 0, osxsave | avx, 0}}, {7, {0, bits({16, 31}), bits({0, 1}), 0}}}
        << quint64(0x7) << "32 31";
    QTest::newRow("AVX-512 with ZMM state")
        << Leaves{{0, {7, 0, 0, 0}}, {1, {0, 0, osxsave | avx, 0}}, {7, {0, bits({16, 31}), bits({0, 1}), 0}}}
        << quint64(0xE7) << "32 14 15 19 24 31";
    // Without OSXSAVE, even a full XCR0 of 0xE7 lets none of the leaf-7 bits through, yet code 32
    // from the leaf-1 AVX bit is still reported.
    QTest::newRow("no AVX without OSXSAVE")
        << Leaves{{0, {7, 0, 0, 0}}, {1, {0, 0, avx, 0}}, {7, {0, bits({5, 16}), 0, 0}}}
        << quint64(0xE7) << "32";
    // The highest extended leaf is extended + 1, so its ECX bits 5, 6, 16, 11 and EDX bits 29, 0,
    // 30, 31 are read. Code 36, which the kernel-flag test pairs with lm, must appear exactly once
    // among the eight.
    QTest::newRow("extended leaf, long mode once")
        << Leaves{{extended, {extended + 1, 0, 0, 0}},
                  {extended + 1, {0, 0, bits({5, 6, 16, 11}), bits({29, 0, 30, 31})}}}
        << quint64(0) << "36 37 0 1 26 27 28 29";
    // When the highest extended leaf is 0x80000000 itself, leaf 0x80000001's all-ones words are
    // ignored and nothing is reported.
    QTest::newRow("extended leaf only above 0x80000000")
        << Leaves{{extended, {extended, 0, 0, 0}}, {extended + 1, {0, 0, ~0u, ~0u}}}
        << quint64(0) << "";
}

void TestHwinfoProcessor::instructionSets()
{
    QFETCH(Leaves, leaves);
    QFETCH(quint64, xcr0);
    QFETCH(QString, codes);
    QCOMPARE(codesText(cpu_instruction_sets_on(fakeProcessor(leaves, xcr0))), codes);
}

void TestHwinfoProcessor::vendorId_data()
{
    QTest::addColumn<Leaves>("leaves");
    QTest::addColumn<QString>("vendor");
    // EBX, EDX, ECX of leaf 0 as the processors store them (little endian).
    QTest::newRow("intel") << Leaves{{0, {13, 0x756e6547, 0x6c65746e, 0x49656e69}}} << "GenuineIntel";
    QTest::newRow("amd") << Leaves{{0, {13, 0x68747541, 0x444d4163, 0x69746e65}}} << "AuthenticAMD";
    // With no leaf 0 in the table every word reads 0, which gives an empty vendor.
    QTest::newRow("zero words") << Leaves{} << "";
    // The vendor text stops at the first zero byte in EBX, so the later non-zero words are not
    // appended.
    QTest::newRow("ends at a zero byte") << Leaves{{0, {1, 0x00006241, 0x43434343, 0x43434343}}} << "Ab";
}

void TestHwinfoProcessor::vendorId()
{
    QFETCH(Leaves, leaves);
    QFETCH(QString, vendor);
    QCOMPARE(QString::fromStdString(cpu_vendor_id_on(fakeProcessor(leaves, 0))), vendor);
}

// The real instructions against what the kernel read from the same processor.
void TestHwinfoProcessor::registers_agreeWithKernelFlags()
{
#if !defined(__x86_64__)
    // QSKIP returns only at run time; the code after it is still compiled on every architecture,
    // so the functions it calls must exist there too.
    QSKIP("CPUID and XGETBV exist on x86-64 only");
#endif
    const QSet<QString> flags = cpuinfoFlags();
    // An empty set means no flags line was found. That fails the test, instead of letting the loop
    // pass with every count 0.
    QVERIFY(!flags.isEmpty());
    // The vendor id from CPUID must equal the vendor_id value the kernel printed.
    QCOMPARE(QString::fromStdString(cpu_vendor_id()),
             QString::fromStdString(cpuinfo_value_at("/proc/cpuinfo", "vendor_id")));
    // The reader's verdict on OS support for AVX must agree with whether the kernel lists "avx".
    QCOMPARE(os_supports_avx(), flags.contains(QStringLiteral("avx")));

    const std::vector<std::uint32_t> codes = cpu_instruction_sets();
    // Kernel flag names paired with the code the reader uses for the same feature.
    const std::pair<const char *, std::uint32_t> expected[] = {
        {"sse2", 5}, {"ssse3", 7}, {"sse4_1", 9}, {"sse4_2", 10}, {"avx2", 13}, {"lm", 36},
    };
    for (const auto &[flag, code] : expected) {
        // The count must be exactly 1 when the flag is present and 0 when it is absent, so a code
        // reported twice fails as well as a missing one.
        QCOMPARE(std::count(codes.begin(), codes.end(), code),
                 std::ptrdiff_t(flags.contains(QLatin1String(flag)) ? 1 : 0));
    }
}

void TestHwinfoProcessor::cpuinfoValue_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    // The key is matched as a prefix at the start of the line: "vendor" finds the vendor_id line.
    QTest::newRow("vendor matches vendor_id")
        << "processor\t: 0\nvendor_id\t: GenuineIntel\n" << "vendor" << "GenuineIntel";
    // The first matching line is returned and later ones are not read.
    QTest::newRow("first line wins") << "model name\t: first\nmodel name\t: second\n" << "model name" << "first";
    // Blanks and tabs after the colon are stripped, but the inner double blank and the trailing
    // blank stay.
    QTest::newRow("leading blanks and tabs go, inner ones stay")
        << "model name\t: \t AMD  EPYC \n" << "model name" << "AMD  EPYC ";
    // A matching line with nothing after the colon gives an empty value.
    QTest::newRow("nothing after the colon") << "power management:\n" << "power management" << "";
    // A leading blank stops the match, as does a different case on the next row.
    QTest::newRow("key must begin the line") << " model name\t: x\n" << "model name" << "";
    QTest::newRow("key is case-sensitive") << "Model name\t: x\n" << "model name" << "";
    QTest::newRow("no line matches") << "processor\t: 0\n" << "model name" << "";
    // Empty input gives an empty value.
    QTest::newRow("empty text") << "" << "vendor" << "";
}

void TestHwinfoProcessor::cpuinfoValue()
{
    QFETCH(QString, text);
    QFETCH(QString, key);
    QFETCH(QString, value);
    std::istringstream cpuinfo(text.toStdString());
    // The key's UTF-8 buffer lives until the end of this full expression, which covers the call.
    QCOMPARE(QString::fromStdString(cpuinfo_value_from(cpuinfo, key.toUtf8().constData())), value);
}

void TestHwinfoProcessor::cpuinfoValue_readsRecordedFiles_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("vendor");
    QTest::addColumn<QString>("model");
    QTest::newRow("x86 vm") << "cpuinfo/x86-vm-epyc.txt" << "AuthenticAMD" << "AMD EPYC";
    QTest::newRow("x86 two sockets") << "cpuinfo/x86-two-socket-xeon.txt" << "GenuineIntel"
                                     << "Intel(R) Xeon(R) CPU            5130  @ 2.00GHz";
    // The arm64 file names neither key, and a missing file gives empty values rather than an
    // error.
    QTest::newRow("arm64 names neither") << "cpuinfo/arm64-cortex-a53.txt" << "" << "";
    QTest::newRow("missing file") << "cpuinfo/missing.txt" << "" << "";
}

void TestHwinfoProcessor::cpuinfoValue_readsRecordedFiles()
{
    QFETCH(QString, file);
    QFETCH(QString, vendor);
    QFETCH(QString, model);
    // Each call opens and reads the file on its own.
    QCOMPARE(QString::fromStdString(cpuinfo_value_at(fixture(file), "vendor")), vendor);
    QCOMPARE(QString::fromStdString(cpuinfo_value_at(fixture(file), "model name")), model);
}

void TestHwinfoProcessor::quantities_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<uint>("logical");
    QTest::addColumn<uint>("physical");
    QTest::addColumn<uint>("packages");
    // packages counts the distinct physical id values, 0 and 1 here. physical is logical divided
    // by packages, 4 / 2 = 2.
    QTest::newRow("two packages of two")
        << "physical id\t: 0\nphysical id\t: 0\nphysical id\t: 1\nphysical id\t: 1\n" << 4u << 2u << 2u;
    // Without physical id lines both counts are 0, and no division by zero takes place.
    QTest::newRow("no physical id lines") << "processor\t: 0\nprocessor\t: 1\n" << 2u << 0u << 0u;
    // Ids 3 and 7 are two distinct values, so packages is 2 and physical is 8 / 2 = 4.
    QTest::newRow("ids need not be dense") << "physical id\t: 3\nphysical id\t: 7\n" << 8u << 4u << 2u;
    // An empty id reads as 0, so both lines share package 0 and physical is 2 / 1 = 2.
    QTest::newRow("a line without digits counts as id 0")
        << "physical id\t: \nphysical id\t: 0\n" << 2u << 2u << 1u;
    // Integer division drops the remainder: 3 logical over 2 packages gives 1 physical.
    QTest::newRow("remainder dropped") << "physical id\t: 0\nphysical id\t: 1\n" << 3u << 1u << 2u;
}

void TestHwinfoProcessor::quantities()
{
    QFETCH(QString, text);
    QFETCH(uint, logical);
    QFETCH(uint, physical);
    QFETCH(uint, packages);
    std::istringstream cpuinfo(text.toStdString());
    // logical is passed in and comes back unchanged; only physical and packages come from the
    // text.
    const CpuQuantities quantities = cpu_quantities_from(logical, cpuinfo);
    QCOMPARE(quantities.logical, logical);
    QCOMPARE(quantities.physical, physical);
    QCOMPARE(quantities.packages, packages);
}

void TestHwinfoProcessor::quantities_readRecordedFiles_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<uint>("packages");
    QTest::newRow("x86 vm") << "cpuinfo/x86-vm-epyc.txt" << 1u;
    QTest::newRow("x86 two sockets") << "cpuinfo/x86-two-socket-xeon.txt" << 2u;
    QTest::newRow("arm64") << "cpuinfo/arm64-cortex-a53.txt" << 0u;
    QTest::newRow("missing file") << "cpuinfo/missing.txt" << 0u;
}

// The processors online are this machine's; the packages come from the file.
void TestHwinfoProcessor::quantities_readRecordedFiles()
{
    QFETCH(QString, file);
    QFETCH(uint, packages);
    // cpu_quantities_at takes the logical count from the machine it runs on, so the expectation
    // asks sysconf the same question; only the package count depends on the file.
    const auto online = uint(::sysconf(_SC_NPROCESSORS_ONLN));
    const CpuQuantities quantities = cpu_quantities_at(fixture(file));
    QCOMPARE(quantities.logical, online);
    QCOMPARE(quantities.packages, packages);
    // Physical follows the same integer division as in the text rows, or is 0 when no package was
    // found.
    QCOMPARE(quantities.physical, packages > 0 ? online / packages : 0u);
}

void TestHwinfoProcessor::cacheSize_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<quint64>("bytes");
    // K multiplies by 1024: 32 * 1024 = 32768.
    QTest::newRow("32K") << "32K\n" << quint64(32768);
    // 8192 * 1024 = 8388608.
    QTest::newRow("8192K") << "8192K\n" << quint64(8388608);
    // M multiplies by 1024 * 1024, and G on the next row by 1024 * 1024 * 1024.
    QTest::newRow("2M") << "2M\n" << quint64(2097152);
    QTest::newRow("1G") << "1G\n" << quint64(1073741824);
    // Digits without a unit are bytes as they stand.
    QTest::newRow("plain bytes") << "512\n" << quint64(512);
    // An unknown unit letter is ignored and only the number, 4, is kept; a lower-case k on the
    // next row is treated the same way.
    QTest::newRow("unknown unit") << "4T\n" << quint64(4);
    QTest::newRow("lower-case unit") << "32k\n" << quint64(32);
    // Empty input gives 0.
    QTest::newRow("empty") << "" << quint64(0);
}

void TestHwinfoProcessor::cacheSize()
{
    QFETCH(QString, text);
    QFETCH(quint64, bytes);
    std::istringstream size(text.toStdString());
    QCOMPARE(quint64(cache_size_from(size)), bytes);
}

void TestHwinfoProcessor::cacheType_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<CacheType>("type");
    QTest::newRow("Data") << "Data\n" << CacheType::data;
    QTest::newRow("Instruction") << "Instruction\n" << CacheType::instruction;
    QTest::newRow("Unified") << "Unified\n" << CacheType::unified;
    // The lower-case word "trace" is accepted.
    QTest::newRow("lower-case trace") << "trace\n" << CacheType::trace;
    // A word the reader does not know leaves the type it was handed unchanged.
    QTest::newRow("unknown word keeps the type") << "Victim\n" << CacheType::instruction;
    // A single letter is not enough to choose a type.
    QTest::newRow("first letter alone") << "D\n" << CacheType::instruction;
    QTest::newRow("empty keeps the type") << "" << CacheType::instruction;
}

// The type so far is `instruction`, so that a kept type shows.
void TestHwinfoProcessor::cacheType()
{
    QFETCH(QString, text);
    QFETCH(CacheType, type);
    std::istringstream file(text.toStdString());
    QCOMPARE(cache_type_from(file, CacheType::instruction), type);
}

void TestHwinfoProcessor::cache_readsRecordedDirectories_data()
{
    QTest::addColumn<QString>("directory");
    QTest::addColumn<quint64>("size");
    QTest::addColumn<quint64>("lineSize");
    QTest::addColumn<uint>("associativity");
    QTest::addColumn<CacheType>("type");
    // Recorded sysfs cache index directories; each path ends with '/'.
    QTest::newRow("x86 L1 data") << "cache/x86-core-i5/index0/" << quint64(32768) << quint64(64) << 8u
                                 << CacheType::data;
    QTest::newRow("x86 L1 instruction") << "cache/x86-core-i5/index1/" << quint64(32768) << quint64(64)
                                        << 8u << CacheType::instruction;
    QTest::newRow("x86 L3") << "cache/x86-core-i5/index3/" << quint64(6291456) << quint64(64) << 12u
                            << CacheType::unified;
    QTest::newRow("arm64 L2") << "cache/arm64-cortex-a53/index2/" << quint64(524288) << quint64(64)
                              << 16u << CacheType::unified;
    // The arm64 recording has no index3, so every figure reads 0 and the type reads as unified.
    QTest::newRow("level the kernel does not list") << "cache/arm64-cortex-a53/index3/" << quint64(0)
                                                    << quint64(0) << 0u << CacheType::unified;
    // Opened by name with a blocking open, each waits for a writer for ever.
    QTest::newRow("attributes that are FIFOs") << "fifos" << quint64(0) << quint64(0) << 0u
                                               << CacheType::unified;
}

void TestHwinfoProcessor::cache_readsRecordedDirectories()
{
    QFETCH(QString, directory);
    QFETCH(quint64, size);
    QFETCH(quint64, lineSize);
    QFETCH(uint, associativity);
    QFETCH(CacheType, type);
    // The temporary directory is made for every row but filled only for the FIFO row.
    QTemporaryDir fifos;
    std::string path = fixture(directory);
    // "fifos" is a marker, not a fixture path. The four attribute files are created as FIFOs in
    // the temporary directory instead.
    if (directory == QLatin1String("fifos")) {
        for (const char *name : {"size", "coherency_line_size", "ways_of_associativity", "type"})
            makeFifo(fifos.filePath(QLatin1String(name)));
        // QFile::encodeName gives the local 8-bit form of the path, and the trailing '/' matches
        // the fixture directories above.
        path = QFile::encodeName(fifos.path() + QLatin1Char('/')).toStdString();
    }
    // The read runs inside withinHangLimit under the label "cpu_cache". For the FIFO row the
    // reader must come back with zeros and the unified type.
    const CacheInfo cache = withinHangLimit("cpu_cache", [&] { return cpu_cache_in(path); });
    QCOMPARE(quint64(cache.size), size);
    QCOMPARE(quint64(cache.line_size), lineSize);
    QCOMPARE(uint(cache.associativity), associativity);
    QCOMPARE(cache.type, type);
}

QTEST_GUILESS_MAIN(TestHwinfoProcessor)
#include "test_hwinfo_processor.moc"
