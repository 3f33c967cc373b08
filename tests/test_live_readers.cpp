/*
 * Compares each reader of the running machine with an oracle: the output of a system tool run
 * through sh, a file parsed with a pattern of the test's own, or a recorded file bound over the
 * real path inside private mounts. Every check is a free function listed as a row of one
 * data-driven slot. The row's Needs value decides whether that slot skips for lack of root or of
 * private mounts before it calls the check. Scoped guards change the persona, user, tools or
 * mounts for the length of one check and restore them when it returns. FIFO and huge-file rows run
 * the reader through withinHangLimit.
 */
#include "cpu_architecture.h"
#include "cpu_frequency.h"
#include "cpu_quantities.h"
#include "cpu_vendor.h"
#include "fake_tools.h"
#include "hang_limit.h"
#include "memory_info.h"
#include "mouse_count.h"
#include "os_info.h"
#include "private_mounts.h"
#include "process_utils.h"
#include "system_utils.h"
#include "test_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

#include <sys/personality.h>
#include <unistd.h>

// Every reader of the running machine that fixes a real path or command,
// against what the system's own tools report or against recorded files put
// at the real paths in a mount namespace of the test's own.

namespace {

// Standard output of a shell command line, white space around it removed.
QString toolOutput(const QString &commandLine)
{
    QProcess shell;
    shell.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), commandLine});
    // A command that runs past 30 s aborts the whole run with qFatal rather than leaving a row
    // hanging; sh -c lets command lines use pipes and redirections.
    if (!shell.waitForFinished(30000))
        qFatal("the oracle %s did not finish", qPrintable(commandLine));
    return QString::fromLocal8Bit(shell.readAllStandardOutput()).trimmed();
}

// The architecture each machine name of `uname -m` stands for.
CpuArchitecture architectureOfMachine(const QString &machine)
{
    // armv8l is what a 32-bit process sees on 64-bit ARM, so it maps to arm like armv7l; names not
    // listed, i386 among them, give unknown.
    if (machine == QLatin1String("x86_64"))
        return CpuArchitecture::x64;
    if (machine == QLatin1String("i686"))
        return CpuArchitecture::x86;
    if (machine == QLatin1String("armv7l") || machine == QLatin1String("armv8l"))
        return CpuArchitecture::arm;
    if (machine == QLatin1String("ia64"))
        return CpuArchitecture::itanium;
    // aarch64 and the rest.
    return CpuArchitecture::unknown;
}

bool armMachine(const QString &machine)
{
    // Any machine name starting with arm counts, plus aarch64; for example, armv7l, armv8l and
    // aarch64 all give true.
    return machine.startsWith(QLatin1String("arm")) || machine == QLatin1String("aarch64");
}

// The machine name the kernel reports to a process of the 32-bit personality
// for as long as it lives ("i686" on x86-64, "armv8l" on 64-bit ARM).
class ThirtyTwoBitPersonality
{
public:
    // personality(0xffffffff) only queries the current persona. The new value keeps the flag bits
    // outside PER_MASK and sets the base persona to PER_LINUX32. If either call fails, entered()
    // is false and the destructor restores nothing.
    ThirtyTwoBitPersonality()
        : m_previous(::personality(0xffffffff))
        , m_entered(m_previous != -1
                    && ::personality((static_cast<unsigned long>(m_previous) & ~PER_MASK) | PER_LINUX32) != -1)
    {
    }
    // Restores the saved persona only when it was changed, so later rows and their child tools see
    // the real machine name again.
    ~ThirtyTwoBitPersonality()
    {
        if (m_entered)
            ::personality(static_cast<unsigned long>(m_previous));
    }
    bool entered() const { return m_entered; }

private:
    // m_previous must stay declared before m_entered: members initialise in declaration order, and
    // m_entered reads m_previous.
    int m_previous;
    bool m_entered;
};

// The process runs as "nobody" for as long as this lives; root keeps the
// saved user id so that it can come back.
class AsNobody
{
public:
    // Sets the real and effective ids to 65534 and keeps saved id 0; this succeeds only for a
    // process allowed to set ids, which is why its row needs root.
    AsNobody()
        : m_entered(::setresuid(65534, 65534, 0) == 0)
    {
    }
    ~AsNobody()
    {
        // Returning to root uses the kept saved id; if that fails, the rest of the run would be
        // unprivileged, so the run aborts instead.
        if (m_entered && ::setresuid(0, 0, 0) != 0)
            qFatal("cannot return to root");
    }
    bool entered() const { return m_entered; }

private:
    bool m_entered;
};

// A field of /proc/meminfo in bytes, read with a pattern of the test's own.
quint64 meminfoBytes(const QByteArray &meminfo, const QString &field)
{
    // MultilineOption anchors the pattern per line: "MemTotal:  8041128 kB" gives 8041128 × 1024 =
    // 8234115072 bytes. A missing field captures nothing, and that converts to 0.
    const QRegularExpression line(QStringLiteral("^%1:\\s*(\\d+) kB$").arg(field),
                                  QRegularExpression::MultilineOption);
    return line.match(QString::fromLatin1(meminfo)).captured(1).toULongLong() * 1024;
}

// Lists the four figures in the order the expected lists in these checks use.
QList<quint64> figures(const MemoryInfo &memory)
{
    return {memory.physical_available, memory.physical_total, memory.virtual_available,
            memory.virtual_total};
}

// The four version numbers are joined with dots, so 18, 4, 0 and 0 read as 18.4.0.0.
QStringList fields(const OsInfo &info)
{
    return {QString::fromStdString(info.name), QString::fromStdString(info.full_name),
            QStringLiteral("%1.%2.%3.%4").arg(info.major).arg(info.minor).arg(info.patch).arg(info.build)};
}

bool mirtaneVersionFileExists()
{
    // test -e is true for an entry of any kind, so yes is printed only when the path exists.
    return toolOutput(QStringLiteral("test -e /etc/mirtane-version && echo yes")) == QLatin1String("yes");
}

// A FIFO that nobody writes to shows at `target`.
bool bindFifo(PrivateMounts &mounts, QTemporaryDir &dir, const QString &target)
{
    // The FIFO is made in the temporary directory and bound over target; the return value is
    // whether the bind succeeded.
    const QString fifo = dir.filePath(QStringLiteral("fifo"));
    makeFifo(fifo);
    return mounts.bind(fifo, target);
}

// The checks, one per reader and source of truth.

void cpuFrequencyIsTheMountedKernelFigure()
{
    // With dmidecode and lscpu made to fail, the frequency can only come from the mounted
    // /proc/cpuinfo.
    FakeTools tools;
    tools.passThrough(QStringLiteral("sudo"));
    tools.failing(QStringLiteral("dmidecode"));
    tools.failing(QStringLiteral("lscpu"));
    PrivateMounts mounts;
    QVERIFY2(mounts.bindFixture(QStringLiteral("cpuinfo/x86-amd-gx420ca.txt"),
                                QStringLiteral("/proc/cpuinfo")),
             qPrintable(mounts.error()));
    // Its last "cpu MHz" line reads 1200.000.
    QCOMPARE(quint64(cpu_frequency()), quint64(1200000000));
}

void cpuModelNameIsTheFirstModelNameLine()
{
    // sed strips "model name", the colon and the spaces from each matching line and prints the
    // rest; head keeps only the first.
    const QString expected = toolOutput(
        QStringLiteral("sed -n 's/^model name[[:space:]]*:[[:space:]]*//p' /proc/cpuinfo | head -n 1"));
    QCOMPARE(QString::fromStdString(cpu_model_name()), expected);
}

void cpuQuantitiesAreGetconfsAndTheDistinctPhysicalIds()
{
    // getconf gives the online logical count; sort -u over the 'physical id' lines counts the
    // packages.
    const uint logical = toolOutput(QStringLiteral("getconf _NPROCESSORS_ONLN")).toUInt();
    const uint packages =
        toolOutput(QStringLiteral("grep '^physical id' /proc/cpuinfo | sort -u | wc -l")).toUInt();
    const CpuQuantities quantities = cpu_quantities();
    QVERIFY(logical > 0);
    // The expected physical figure is logical divided by packages in integer arithmetic, for
    // example 8 logical over 2 packages gives 4, and 0 when cpuinfo lists no physical id.
    QCOMPARE((QList<uint>{quantities.logical, quantities.physical, quantities.packages}),
             (QList<uint>{logical, packages > 0 ? logical / packages : 0, packages}));
}

void cpuArchitectureIsUnames()
{
    QCOMPARE(cpu_architecture(), architectureOfMachine(toolOutput(QStringLiteral("uname -m"))));
}

void cpuArchitectureIsUnamesInThirtyTwoBits()
{
    const ThirtyTwoBitPersonality personality;
    // A kernel that refuses PER_LINUX32 cannot show the 32-bit machine name, so the row skips.
    if (!personality.entered())
        QSKIP("this kernel runs no 32-bit programs");
    const QString machine = toolOutput(QStringLiteral("uname -m"));
    // The persona is inherited by the child shell; an x86_64 answer means it never took effect.
    QVERIFY2(machine != QLatin1String("x86_64"), "the 32-bit personality changed nothing");
    QCOMPARE(cpu_architecture(), architectureOfMachine(machine));
}

void isArmIsUnames()
{
    QCOMPARE(isArm(), armMachine(toolOutput(QStringLiteral("uname -m"))));
}

void isArmIsUnamesInThirtyTwoBits()
{
    const ThirtyTwoBitPersonality personality;
    if (!personality.entered())
        QSKIP("this kernel runs no 32-bit programs");
    QCOMPARE(isArm(), armMachine(toolOutput(QStringLiteral("uname -m"))));
}

void isRootIsIds()
{
    // id -u prints the effective user id, and 0 means root.
    QCOMPARE(isRoot(), toolOutput(QStringLiteral("id -u")) == QLatin1String("0"));
}

void isRootIsFalseForNobody()
{
    // The guard lives for the whole check, so both the child id -u and isRoot run as nobody.
    const AsNobody nobody;
    QVERIFY(nobody.entered());
    QCOMPARE(toolOutput(QStringLiteral("id -u")), QStringLiteral("65534"));
    QCOMPARE(isRoot(), false);
}

// Every reader of the kernel's processor table passes over a FIFO in its
// place, as over a table that cannot be read.
void cpuinfoReadersPassOverAFifo()
{
    // With sudo and lscpu made to fail, /proc/cpuinfo is the readers' only source, so they meet
    // the FIFO.
    FakeTools tools;
    tools.failing(QStringLiteral("sudo"));
    tools.failing(QStringLiteral("lscpu"));
    PrivateMounts mounts;
    QTemporaryDir dir;
    QVERIFY2(bindFifo(mounts, dir, QStringLiteral("/proc/cpuinfo")), qPrintable(mounts.error()));
    // Each reader must return its empty result from the FIFO: 0 Hz, an empty model name and no
    // packages.
    QCOMPARE(quint64(withinHangLimit("cpu_frequency", cpu_frequency)), quint64(0));
    QCOMPARE(withinHangLimit("cpu_model_name", cpu_model_name), std::string());
    QCOMPARE(withinHangLimit("cpu_quantities", cpu_quantities).packages, 0u);
}

void memoryInfoPassesOverAFifo()
{
    PrivateMounts mounts;
    QTemporaryDir dir;
    QVERIFY2(bindFifo(mounts, dir, QStringLiteral("/proc/meminfo")), qPrintable(mounts.error()));
    QCOMPARE(figures(withinHangLimit("memory_info", memory_info)), (QList<quint64>{0, 0, 0, 0}));
}

void memoryInfoTotalsAreThoseOfMeminfo()
{
    // The totals do not change between reads, so reading the file separately from memory_info
    // still gives the same MemTotal and VmallocTotal.
    const QByteArray meminfo = readFile(QStringLiteral("/proc/meminfo"));
    const MemoryInfo memory = memory_info();
    QVERIFY(meminfoBytes(meminfo, QStringLiteral("MemTotal")) > 0);
    QCOMPARE(memory.physical_total, meminfoBytes(meminfo, QStringLiteral("MemTotal")));
    QCOMPARE(memory.virtual_total, meminfoBytes(meminfo, QStringLiteral("VmallocTotal")));
    // The available memory moves between two reads; it stays within the total.
    QVERIFY(memory.physical_available > 0);
    // The available figure must be positive and no larger than the total it belongs to.
    QVERIFY(memory.physical_available <= memory.physical_total);
}

void memoryInfoIsTheMountedMeminfo()
{
    PrivateMounts mounts;
    QVERIFY2(mounts.bindFixture(QStringLiteral("meminfo/x86-thin-client.txt"),
                                QStringLiteral("/proc/meminfo")),
             qPrintable(mounts.error()));
    // Each expected figure is a kB count from the recorded file times 1024, in the order figures()
    // returns.
    QCOMPARE(figures(memory_info()), (QList<quint64>{5893412ull * 1024, 8041128ull * 1024,
                                                     34359738367ull * 1024, 34359738367ull * 1024}));
}

void osInfoIsTheReleaseFileSourcedBySh()
{
    // Sources /etc/os-release, or /usr/lib/os-release if that fails, and prints NAME, PRETTY_NAME
    // and VERSION_ID on three lines; error messages are discarded.
    const QStringList release = toolOutput(QStringLiteral(
        "{ . /etc/os-release || . /usr/lib/os-release; } 2>/dev/null;"
        " printf '%s\\n%s\\n%s' \"$NAME\" \"$PRETTY_NAME\" \"$VERSION_ID\"")).split(QLatin1Char('\n'));
    QCOMPARE(release.size(), 3);
    QVERIFY2(!release.at(1).isEmpty(), "this machine has no os-release file");
    QStringList version;
    // Each dotted part is read as an unsigned number, so "18.04" gives 18 and 4, and text that is
    // not a number gives 0; padding to four parts makes 18.4.0.0.
    for (const QString &number : release.at(2).split(QLatin1Char('.')))
        version.append(QString::number(number.toUInt()));
    while (version.size() < 4)
        version.append(QStringLiteral("0"));
    QCOMPARE(fields(os_info()), (QStringList{release.at(0), release.at(1), version.join(QLatin1Char('.'))}));
}

void osInfoIsTheMountedReleaseFile()
{
    PrivateMounts mounts;
    QVERIFY2(mounts.bindFixture(QStringLiteral("os-release/ubuntu-18.04.txt"),
                                QStringLiteral("/etc/os-release")),
             qPrintable(mounts.error()));
    QCOMPARE(fields(os_info()),
             (QStringList{QStringLiteral("Ubuntu"), QStringLiteral("Ubuntu 18.04.6 LTS"),
                          QStringLiteral("18.4.0.0")}));
}

void osInfoPassesOverAHugeReleaseFile()
{
    // The expected names come from /usr/lib/os-release, which is left untouched, so os_info must
    // pass over the huge /etc file and report the same name and pretty name.
    const QStringList release = toolOutput(QStringLiteral(
        ". /usr/lib/os-release; printf '%s\\n%s' \"$NAME\" \"$PRETTY_NAME\"")).split(QLatin1Char('\n'));
    QCOMPARE(release.size(), 2);
    PrivateMounts mounts;
    // The file is replaced only after /etc has been made writable within the private mounts.
    QVERIFY2(mounts.makeWritable(QStringLiteral("/etc")), qPrintable(mounts.error()));
    QFile::remove(QStringLiteral("/etc/os-release"));
    // A sparse file of 1 << 30 bytes (1 GiB) takes little disk space, but reading it whole would
    // take a long time and much memory.
    makeSparseFile(QStringLiteral("/etc/os-release"), qint64(1) << 30);
    const OsInfo info = withinHangLimit("os_info", os_info);
    QCOMPARE(fields(info).mid(0, 2), release);
}

// "/etc/os-type" in a private /etc, holding `contents` or a FIFO for a null text.
bool placeOsType(PrivateMounts &mounts, const QByteArray &contents)
{
    if (!mounts.makeWritable(QStringLiteral("/etc")))
        return false;
    // A null array stands for a FIFO, an empty but non-null one for an empty file.
    if (contents.isNull())
        makeFifo(QStringLiteral("/etc/os-type"));
    else
        writeFile(QStringLiteral("/etc/os-type"), contents);
    return true;
}

void sudoPrefixIsEmptyForAPrivateDuvOsType()
{
    PrivateMounts mounts;
    // With this os-type line sudoPrefix must give no prefix; with a FIFO in its place it gives
    // "sudo ", as the next check expects.
    QVERIFY2(placeOsType(mounts, "DUV\t2.1.0\n"), qPrintable(mounts.error()));
    QCOMPARE(withinHangLimit("sudoPrefix", sudoPrefix), QString());
}

void sudoPrefixPassesOverAFifoAsOsType()
{
    PrivateMounts mounts;
    QVERIFY2(placeOsType(mounts, QByteArray()), qPrintable(mounts.error()));
    QCOMPARE(withinHangLimit("sudoPrefix", sudoPrefix), QStringLiteral("sudo "));
}

// A terminal of the maker: its version file in a private /etc.
bool makeMirtaneTerminal(PrivateMounts &mounts)
{
    if (!mounts.makeWritable(QStringLiteral("/etc")))
        return false;
    // The oracle checks only that the file exists; the contents are just a version line.
    writeFile(QStringLiteral("/etc/mirtane-version"), "2.3.1\n");
    return true;
}

void isMirtaneIsTheVersionFile()
{
    QCOMPARE(isMirtane(), mirtaneVersionFileExists());
}

void isMirtaneWithThePrivateVersionFile()
{
    PrivateMounts mounts;
    QVERIFY2(makeMirtaneTerminal(mounts), qPrintable(mounts.error()));
    QCOMPARE(isMirtane(), true);
}

void getOsNameIsLsbReleasesDescription()
{
    // Where the version file exists, the expected name is fixed text; otherwise it is
    // lsb_release's description.
    const QString expected = mirtaneVersionFileExists() ? QStringLiteral("Mirtane")
                                                        : toolOutput(QStringLiteral("lsb_release -sd"));
    QCOMPARE(getOsName(), expected);
}

void getOsNameWithThePrivateVersionFile()
{
    PrivateMounts mounts;
    QVERIFY2(makeMirtaneTerminal(mounts), qPrintable(mounts.error()));
    QCOMPARE(getOsName(), QStringLiteral("Mirtane"));
}

void mouseCountIsTheMiceListed()
{
    // QDir::System is needed because device nodes are not regular files and would otherwise be
    // left out; "mice" does not match mouse*.
    const QStringList mice = QDir(QStringLiteral("/dev/input"))
                                 .entryList({QStringLiteral("mouse*")}, QDir::AllEntries | QDir::System);
    QCOMPARE(quint64(mouse_count()), quint64(mice.size()));
}

void mouseCountOfTwoMiceInAPrivateDev()
{
    PrivateMounts mounts;
    QVERIFY2(mounts.makeWritable(QStringLiteral("/dev")), qPrintable(mounts.error()));
    // The existing /dev/input is emptied so only the four files written here count: mouse0 and
    // mouse1 match, mice and event0 do not, giving 2.
    QDir(QStringLiteral("/dev/input")).removeRecursively();
    for (const char *device : {"mouse0", "mouse1", "mice", "event0"})
        writeFile(QStringLiteral("/dev/input/") + QLatin1String(device), QByteArray());
    QCOMPARE(quint64(mouse_count()), quint64(2));
}

// What a row needs beyond an ordinary user: root to change user ids, or private mounts for bind
// mounts and writable system folders.
enum class Needs { nothing, root, privateMounts };

using LiveCheck = void (*)();

} // namespace

// Both types are registered so they can be columns of the data table.
Q_DECLARE_METATYPE(Needs)
Q_DECLARE_METATYPE(LiveCheck)

class TestLiveReaders : public QObject
{
    Q_OBJECT

private slots:
    void readerAgreesWithItsOracle_data();
    void readerAgreesWithItsOracle();
};

void TestLiveReaders::readerAgreesWithItsOracle_data()
{
    QTest::addColumn<Needs>("needs");
    QTest::addColumn<LiveCheck>("check");
    const auto row = [](const char *name, Needs needs, LiveCheck check) {
        QTest::newRow(name) << needs << check;
    };
    row("cpu_frequency: the last cpu MHz of a mounted cpuinfo", Needs::privateMounts,
        cpuFrequencyIsTheMountedKernelFigure);
    row("cpu_model_name: the first model name line, read by sed", Needs::nothing,
        cpuModelNameIsTheFirstModelNameLine);
    row("cpu_quantities: getconf and the distinct physical ids", Needs::nothing,
        cpuQuantitiesAreGetconfsAndTheDistinctPhysicalIds);
    row("cpu_architecture: uname -m", Needs::nothing, cpuArchitectureIsUnames);
    row("cpu_architecture: uname -m in 32 bits", Needs::nothing, cpuArchitectureIsUnamesInThirtyTwoBits);
    row("isArm: uname -m", Needs::nothing, isArmIsUnames);
    row("isArm: uname -m in 32 bits", Needs::nothing, isArmIsUnamesInThirtyTwoBits);
    row("isRoot: id -u", Needs::nothing, isRootIsIds);
    row("isRoot: nobody", Needs::root, isRootIsFalseForNobody);
    row("memory_info: the totals of /proc/meminfo", Needs::nothing, memoryInfoTotalsAreThoseOfMeminfo);
    row("memory_info: a mounted meminfo", Needs::privateMounts, memoryInfoIsTheMountedMeminfo);
    row("cpu_frequency, cpu_model_name, cpu_quantities: a FIFO as cpuinfo", Needs::privateMounts,
        cpuinfoReadersPassOverAFifo);
    row("memory_info: a FIFO as meminfo", Needs::privateMounts, memoryInfoPassesOverAFifo);
    row("os_info: os-release sourced by sh", Needs::nothing, osInfoIsTheReleaseFileSourcedBySh);
    row("os_info: a mounted os-release", Needs::privateMounts, osInfoIsTheMountedReleaseFile);
    row("os_info: a huge /etc/os-release counts as none", Needs::privateMounts,
        osInfoPassesOverAHugeReleaseFile);
    row("sudoPrefix: a DUV /etc/os-type in a private /etc", Needs::privateMounts,
        sudoPrefixIsEmptyForAPrivateDuvOsType);
    row("sudoPrefix: a FIFO as /etc/os-type in a private /etc", Needs::privateMounts,
        sudoPrefixPassesOverAFifoAsOsType);
    row("isMirtane: this machine's version file", Needs::nothing, isMirtaneIsTheVersionFile);
    row("isMirtane: a version file in a private /etc", Needs::privateMounts,
        isMirtaneWithThePrivateVersionFile);
    row("getOsName: lsb_release -sd", Needs::nothing, getOsNameIsLsbReleasesDescription);
    row("getOsName: a version file in a private /etc", Needs::privateMounts,
        getOsNameWithThePrivateVersionFile);
    row("mouse_count: the mice /dev/input lists", Needs::nothing, mouseCountIsTheMiceListed);
    row("mouse_count: two mice in a private /dev", Needs::privateMounts, mouseCountOfTwoMiceInAPrivateDev);
}

void TestLiveReaders::readerAgreesWithItsOracle()
{
    QFETCH(Needs, needs);
    QFETCH(LiveCheck, check);
    // A root row skips unless the effective user is root; a private-mount row skips when
    // PrivateMounts::available() is false.
    if (needs == Needs::root && ::geteuid() != 0)
        QSKIP("needs root");
    if (needs == Needs::privateMounts && !PrivateMounts::available())
        QSKIP("needs root: mounts in a mount namespace of the test's own");
    // A failed QCOMPARE or QVERIFY returns from the check itself, so its guards restore the
    // persona, user, tools or mounts before the next row; QtTest still records the failure against
    // this row.
    check();
}

QTEST_GUILESS_MAIN(TestLiveReaders)
#include "test_live_readers.moc"
