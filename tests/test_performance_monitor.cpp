/*
 * Checks the performance monitor's text parsers and its samplers for CPU time, CPU count, disk
 * I/O, network traffic and top's process list. Parsers get literal text or a fixture read by
 * fixtureText. Samplers run against fake lsblk, cat and top, set up with fakeRuns so that
 * successive runs of one command print successive recorded fixtures, which lets a rate be taken
 * from two known samples. The PerformanceMonitor singleton and the memory total that
 * getProcessInfo reads live for the whole process, so those tests are written to hold whatever an
 * earlier test left. The network test needs a network namespace of its own and is skipped without
 * the right to make one.
 */
#include "fake_tools.h"
#include "log_capture.h"
#include "performance_monitor.h"
#include "performance_monitor_cpu.h"
#include "performance_monitor_cpu_p.h"
#include "performance_monitor_disks_p.h"
#include "performance_monitor_network.h"
#include "performance_monitor_network_p.h"
#include "performance_monitor_processes_p.h"
#include "probe_run.h"
#include "shell_word.h"

#include <QFile>
#include <QNetworkInterface>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <sched.h>

namespace {

// Passes the value through shellWord and encodes it in the local 8-bit encoding so that it can be
// spliced into the bytes of a generated script.
QByteArray word(const QString &value)
{
    return shellWord(value).toLocal8Bit();
}

// A fake `tool` whose n-th run with exactly `arguments` prints fixture n of
// the list (the last one again once the list is used up; an empty name prints
// nothing). Runs with other arguments fail, so a changed command shows.
void fakeRuns(FakeTools &tools, const QString &tool, const QMap<QString, QStringList> &fixturesByArguments)
{
    // The generated script branches on all arguments joined by single spaces ("$*"), one branch
    // per map key, so a key must be written exactly as the code under test joins its arguments.
    QByteArray body = "case \"$*\" in\n";
    int counter = 0;
    for (auto it = fixturesByArguments.cbegin(); it != fixturesByArguments.cend(); ++it) {
        // Each argument set gets its own hidden counter file, named by tool and index, so runs
        // with different arguments are counted apart.
        const QByteArray runs = word(tools.dir() + QStringLiteral("/.%1-runs-%2").arg(tool).arg(counter++));
        // cat fails while the counter file does not exist yet, so the first run reads 0; each run
        // writes n + 1 back before it chooses its fixture, so the third run reads 2.
        body += word(it.key()) + ")\n  n=$(/bin/cat " + runs + " 2>/dev/null || echo 0)\n  echo $((n + 1)) > "
                + runs + "\n  case $n in\n";
        const QStringList &fixtures = it.value();
        for (int i = 0; i < fixtures.size(); ++i) {
            // Every fixture but the last matches only its own run number; the last gets "*". With
            // {A, B}, run 0 prints A and runs 1, 2, 3 and on print B.
            const QByteArray pattern = i + 1 < fixtures.size() ? QByteArray::number(i) : QByteArray("*");
            // An empty name exits with status 0 and no output; any other name replaces the shell
            // with cat on the quoted fixture path.
            const QByteArray action = fixtures.at(i).isEmpty()
                ? QByteArray("exit 0")
                : "exec /bin/cat " + word(fixturePath(fixtures.at(i)));
            body += "  " + pattern + ") " + action + ";;\n";
        }
        body += "  esac;;\n";
    }
    // A run whose arguments match no key writes them to standard error and exits with status 1.
    body += "*) echo \"unexpected arguments: $*\" >&2; exit 1;;\nesac";
    tools.script(tool, body);
}

// Reads a fixture whole. A missing file stops the whole run with qFatal instead of giving empty
// text that a data row could then compare against.
QString fixtureText(const QString &relative)
{
    QFile file(fixturePath(relative));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(file.fileName()));
    return QString::fromLocal8Bit(file.readAll());
}

// Runs the real ip tool. The argument text is split at single spaces, so no argument may hold a
// blank. Succeeds only on a normal exit with code 0 within 10 s.
bool runIp(const QString &arguments)
{
    QProcess ip;
    ip.start(QStringLiteral("ip"), arguments.split(QLatin1Char(' ')));
    return ip.waitForFinished(10000) && ip.exitStatus() == QProcess::NormalExit && ip.exitCode() == 0;
}

// Asks Qt, not the kernel, so the result is what getNetworkInfo itself will see.
bool interfaceUp(const QString &name)
{
    return QNetworkInterface::interfaceFromName(name).flags().testFlag(QNetworkInterface::IsUp);
}

const QString procStat = QStringLiteral("/proc/stat");
const QString statA = QStringLiteral("stat/vm-debian12-a.txt");
const QString statB = QStringLiteral("stat/vm-debian12-b.txt");
const QString statTruncated = QStringLiteral("stat/truncated.txt");
// iowait steps back by 700 while user, system, idle and softirq go on by 1010.
const QString statIowaitA = QStringLiteral("stat/iowait-back-a.txt");
const QString statIowaitB = QStringLiteral("stat/iowait-back-b.txt");
// With the iowait that went back taken as unmoved, the total still steps by 1010, and 500 of that
// is busy: 500 / 1010 * 100, about 49.50 %.
const double iowaitBackShare = 500.0 / 1010.0 * 100;
// The exact arguments getDiskIoInfo must pass to lsblk; since fakeRuns fails any other argument
// string, a changed lsblk command makes every disk test fail.
const QString lsblkDisks = QStringLiteral("-nbd -o NAME,SIZE,RM");

} // namespace

class TestPerformanceMonitor : public QObject
{
    Q_OBJECT

private slots:
    void cpuTimes_data();
    void cpuTimes();
    void getCpuUsage_data();
    void getCpuUsage();
    void updateCpuUsage_measuresSincePreviousCall();
    void updateCpuUsage_takesFigureThatWentBackAsUnmoved();
    void getCpuCount_keepsFirstNonZeroCount();
    void countCpus_countsProcessorEntries_data();
    void countCpus_countsProcessorEntries();
    void diskCounters_data();
    void diskCounters();
    void getDiskIoInfo_data();
    void getDiskIoInfo();
    void getDiskIoInfo_takesHostileNamesLiterally();
    void netDevCounters_data();
    void netDevCounters();
    void getNetworkInfo_samplesUpInterfacesOnly_data();
    void getNetworkInfo_samplesUpInterfacesOnly();
    void processRecords_data();
    void processRecords();
    void getProcessInfo_appendsTopProcesses();
};

void TestPerformanceMonitor::cpuTimes_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<double>("busy");
    QTest::addColumn<double>("total");
    // busy is the first three figures and total is all of them: 61304 + 0 + 25818 = 87122, and
    // adding 865304, 493 and 1074 gives 953993. The second and third figures here feed neither
    // iowait nor softirq into busy.
    QTest::newRow("x86-64 vm") << "cpu  61304 0 25818 865304 493 0 1074 0 0 0" << true << 87122.0 << 953993.0;
    QTest::newRow("arm64") << "cpu  282720 1386 91244 5962114 7232 0 3188 0 0 0" << true << 375350.0
                           << 6347884.0;
    // Three figures are the fewest that still count as valid; all three are busy, so busy equals
    // total.
    QTest::newRow("label and three figures") << "cpu 1 2 3" << true << 6.0 << 6.0;
    QTest::newRow("no number reads 0") << "cpu x 2 3 4" << true << 5.0 << 9.0;
    // Only the fourth figure, 7, reads as a size, and it is not one of the busy three: busy 0,
    // total 7.
    QTest::newRow("figures that are no sizes read 0") << "cpu nan inf -5 7 1e400" << true << 0.0 << 7.0;
    QTest::newRow("two figures") << "cpu  8341 0" << false << 0.0 << 0.0;
    QTest::newRow("empty") << "" << false << 0.0 << 0.0;
}

void TestPerformanceMonitor::cpuTimes()
{
    QFETCH(QString, line);
    QFETCH(bool, valid);
    QFETCH(double, busy);
    QFETCH(double, total);
    const CpuTimes times = cpuTimesFrom(line);
    QCOMPARE(times.valid, valid);
    QCOMPARE(times.busy(), busy);
    QCOMPARE(times.total(), total);
}

void TestPerformanceMonitor::getCpuUsage_data()
{
    QTest::addColumn<QStringList>("samples");
    QTest::addColumn<double>("usage");
    // The share is the busy step over the total step between the two samples: 3399 of 8122, about
    // 41.85 %. From the row below, statB is 90521 busy out of 962115, and statA is 87122 out of
    // 953993.
    QTest::newRow("advancing") << QStringList{statA, statB} << 3399.0 / 8122.0 * 100;
    // A total that did not move gives -1, which marks a share that could not be measured.
    QTest::newRow("not advanced") << QStringList{statA, statA} << -1.0;
    QTest::newRow("second line short") << QStringList{statA, statTruncated} << -1.0;
    // A first line that does not parse counts as all zeros, so the share is statB's own figures
    // since boot.
    QTest::newRow("first line short counts from boot") << QStringList{statTruncated, statB}
                                                       << 90521.0 / 962115.0 * 100;
    // Empty names make both runs of cat print nothing.
    QTest::newRow("no statistics") << QStringList{QString(), QString()} << -1.0;
    QTest::newRow("iowait steps back") << QStringList{statIowaitA, statIowaitB} << iowaitBackShare;
    QTest::newRow("figures too large to add up") << QStringList{statTruncated, QStringLiteral("stat/absurd.txt")}
                                                 << -1.0;
}

void TestPerformanceMonitor::getCpuUsage()
{
    QFETCH(QStringList, samples);
    QFETCH(double, usage);
    FakeTools tools;
    // getCpuUsage reads /proc/stat twice through cat; fakeRuns gives the first run samples[0] and
    // the second samples[1].
    fakeRuns(tools, QStringLiteral("cat"), {{procStat, samples}});
    QCOMPARE(::getCpuUsage(), usage);
}

void TestPerformanceMonitor::updateCpuUsage_measuresSincePreviousCall()
{
    // A monitor that has never updated reports -1.
    QCOMPARE(PerformanceMonitor().cpuUsage, -1.0);
    PerformanceMonitor *monitor = PerformanceMonitor::getInstance();
    // Both calls return the same object, so every test that uses the singleton shares its stored
    // sample.
    QCOMPARE(PerformanceMonitor::getInstance(), monitor);

    FakeTools tools;
    // Each update reads one sample and measures it against the sample the previous update kept.
    // statA against nothing gives the share since boot, statA against statA gives -1, statB
    // against statA gives 3399 / 8122, and the truncated sample gives -1.
    fakeRuns(tools, QStringLiteral("cat"), {{procStat, {statA, statA, statB, statTruncated}}});
    monitor->updateCpuUsage();
    QCOMPARE(monitor->cpuUsage, 87122.0 / 953993.0 * 100); // since boot
    monitor->updateCpuUsage();
    QCOMPARE(monitor->cpuUsage, -1.0);
    monitor->updateCpuUsage();
    QCOMPARE(monitor->cpuUsage, 3399.0 / 8122.0 * 100);
    monitor->updateCpuUsage();
    QCOMPARE(monitor->cpuUsage, -1.0);
}

// Whatever an earlier case left, the first update takes the sample after it.
void TestPerformanceMonitor::updateCpuUsage_takesFigureThatWentBackAsUnmoved()
{
    PerformanceMonitor *monitor = PerformanceMonitor::getInstance();
    FakeTools tools;
    fakeRuns(tools, QStringLiteral("cat"), {{procStat, {statIowaitA, statIowaitB}}});
    // This share is taken against whatever sample an earlier test left, so only its range is
    // checked; the second update then has a known base.
    monitor->updateCpuUsage();
    QVERIFY(monitor->cpuUsage >= 0 && monitor->cpuUsage <= 100);
    monitor->updateCpuUsage();
    QCOMPARE(monitor->cpuUsage, iowaitBackShare);
}

void TestPerformanceMonitor::getCpuCount_keepsFirstNonZeroCount()
{
    FakeTools tools;
    fakeRuns(tools, QStringLiteral("cat"),
             {{QStringLiteral("/proc/cpuinfo"),
               {QString(), QStringLiteral("cpuinfo/arm64-cortex-a53.txt"), QStringLiteral("cpuinfo/x86-vm-epyc.txt")}}});
    // The first run prints nothing, so the count is 0 and is not kept. The arm64 count of 4 is
    // kept, so the third run's 8 processor entries never show.
    QCOMPARE(getCpuCount(), 0u);
    QCOMPARE(getCpuCount(), 4u);
    QCOMPARE(getCpuCount(), 4u);
}

void TestPerformanceMonitor::countCpus_countsProcessorEntries_data()
{
    QTest::addColumn<QString>("cpuinfo");
    QTest::addColumn<quint32>("count"); // the fixture's processor entries
    QTest::newRow("x86 thin client") << "cpuinfo/x86-thin-client.txt" << 8u;
    QTest::newRow("x86 two sockets") << "cpuinfo/x86-two-socket-xeon.txt" << 4u;
    QTest::newRow("x86 vm") << "cpuinfo/x86-vm-epyc.txt" << 8u;
    QTest::newRow("x86 vm whose model name says processor") << "cpuinfo/x86-qemu-kvm64.txt" << 8u;
    QTest::newRow("arm, 32-bit kernel") << "cpuinfo/arm-rpi4.txt" << 4u;
    QTest::newRow("arm64") << "cpuinfo/arm64-cortex-a53.txt" << 4u;
    QTest::newRow("no cpuinfo") << "" << 0u;
}

void TestPerformanceMonitor::countCpus_countsProcessorEntries()
{
    QFETCH(QString, cpuinfo);
    QFETCH(quint32, count);
    FakeTools tools;
    fakeRuns(tools, QStringLiteral("cat"), {{QStringLiteral("/proc/cpuinfo"), {cpuinfo}}});
    QCOMPARE(countCpus(), count);
}

void TestPerformanceMonitor::diskCounters_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("read");
    QTest::addColumn<QList<quint64>>("counters");
    // The first three fields are major number, minor number and name. Only the first 11 counters
    // are kept, so 20 fields and 14 fields give the same kind of record.
    QTest::newRow("kernel 6 (20 fields)")
        << " 254       0 vda 45847 9595 3679442 17729 19242 13864 2752680 9041 0 8376 29070 7359 82 1258496 1800 2047 498"
        << true << QList<quint64>{45847, 9595, 3679442, 17729, 19242, 13864, 2752680, 9041, 0, 8376, 29070};
    QTest::newRow("kernel 4.4 (14 fields)")
        << " 179       0 mmcblk0 38512 2174 2385212 28412 12044 9385 587232 91236 0 47320 119640" << true
        << QList<quint64>{38512, 2174, 2385212, 28412, 12044, 9385, 587232, 91236, 0, 47320, 119640};
    // 3 + 10 = 13 fields is one counter short of the 11 the record needs, so the line is refused.
    QTest::newRow("13 fields") << "   8       0 sda 1 2 3 4 5 6 7 8 9 10" << false << QList<quint64>();
    QTest::newRow("no line") << "" << false << QList<quint64>();
}

void TestPerformanceMonitor::diskCounters()
{
    QFETCH(QString, line);
    QFETCH(bool, read);
    QFETCH(QList<quint64>, counters);
    DiskIoCounters c;
    QCOMPARE(diskCountersFrom(line, c), read);
    if (read) {
        QCOMPARE((QList<quint64>{c.readsCompleted, c.readsMerged, c.sectorsRead, c.readTimeMs, c.writesCompleted,
                                 c.writesMerged, c.sectorsWritten, c.writeTimeMs, c.ioInProgress, c.ioTimeMs,
                                 c.weightedIoTimeMs}),
                 counters);
    }
}

void TestPerformanceMonitor::getDiskIoInfo_data()
{
    QTest::addColumn<QStringList>("lsblk"); // one run per sample
    QTest::addColumn<QStringList>("diskstats"); // one run of cat per disk and sample
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("disk");
    QTest::addColumn<QStringList>("texts"); // sizeGb, then the seven rates in record order
    QTest::addColumn<quint64>("readsCompleted");

    const QString vmDisks = QStringLiteral("lsblk/nbd-vm-debian12.txt");
    const QString vmA = QStringLiteral("diskstats/vm-debian12-a.txt");
    const QString vmB = QStringLiteral("diskstats/vm-debian12-b.txt");
    // lsblk names two disks and cat runs once per disk and sample, so the first two runs print the
    // first sample and the next two the second.
    QTest::newRow("x86-64 vm") << QStringList{vmDisks} << QStringList{vmA, vmA, vmB, vmB}
                               << QStringList{"zram0", "vda"} << "vda"
                               << QStringList{"256", "583.9", "8.9496e+07", "1.52076e+07", "1.62076", "5.39711",
                                              "216400", "27000"}
                               << quint64(45847);
    const QString armDisks = QStringLiteral("lsblk/nbd-arm64-emmc.txt");
    const QString armA = QStringLiteral("diskstats/arm64-4.4-emmc-a.txt");
    const QString armB = QStringLiteral("diskstats/arm64-4.4-emmc-b.txt");
    const QStringList emmc = {"mmcblk0", "mmcblk0boot0", "mmcblk0boot1"};
    // Three eMMC disks make three runs of cat per sample, six in all.
    QTest::newRow("arm64 emmc, removable stick left out")
        << QStringList{armDisks} << QStringList{armA, armA, armA, armB, armB, armB} << emmc << "mmcblk0"
        << QStringList{"14.5605", "0.6", "2457.6", "0", "2", "0", "100", "0"} << quint64(38512);
    // 0.00390625 GiB is 4 MiB (4 / 1024). Counters that did not move give 0 for every rate.
    QTest::newRow("idle disk") << QStringList{armDisks} << QStringList{armA, armA, armA, armB, armB, armB} << emmc
                               << "mmcblk0boot1" << QStringList{"0.00390625", "0", "0", "0", "0", "0", "0", "0"}
                               << quint64(8);
    // Only three fixtures are listed, so the fourth run repeats the restarted one. Counters below
    // their first sample are read as counting up from 0.
    QTest::newRow("counters restarted count from 0")
        << QStringList{vmDisks} << QStringList{vmA, vmA, QStringLiteral("diskstats/vm-debian12-restarted.txt")}
        << QStringList{"zram0", "vda"} << "vda"
        << QStringList{"256", "14", "491520", "163840", "0.666667", "1.5", "3000", "1000"} << quint64(45847);
    // The vm disks are in the first listing only and the arm disks in the second only, so neither
    // gets a record.
    QTest::newRow("disks only in the second lsblk") << QStringList{vmDisks, armDisks} << QStringList{vmA}
                                                    << QStringList() << "" << QStringList() << quint64(0);
    // The arm disks have no line in the vm statistics, so none of them gives a record.
    QTest::newRow("disks without statistics") << QStringList{armDisks} << QStringList{vmA} << QStringList() << ""
                                              << QStringList() << quint64(0);
}

// The list starts with a record of the caller's, which stays.
void TestPerformanceMonitor::getDiskIoInfo()
{
    QFETCH(QStringList, lsblk);
    QFETCH(QStringList, diskstats);
    QFETCH(QStringList, names);
    QFETCH(QString, disk);
    QFETCH(QStringList, texts);
    QFETCH(quint64, readsCompleted);
    FakeTools tools;
    fakeRuns(tools, QStringLiteral("lsblk"), {{lsblkDisks, lsblk}});
    fakeRuns(tools, QStringLiteral("cat"), {{QStringLiteral("/proc/diskstats"), diskstats}});

    const auto earlier = QSharedPointer<DiskIoRecord>::create();
    QList<QSharedPointer<DiskIoRecord>> records{earlier};
    ::getDiskIoInfo(records);
    // takeFirst checks that the caller's record is still first and drops it, so found lists only
    // the appended records.
    QCOMPARE(records.takeFirst(), earlier);
    QStringList found;
    for (const auto &record : qAsConst(records)) {
        found << record->name;
        if (record->name != disk)
            continue;
        // Only the chosen disk's texts are compared; the names of all disks are compared after the
        // loop.
        QCOMPARE((QStringList{record->sizeGb, record->avgQueueSize, record->readKbPerSec, record->writeKbPerSec,
                              record->readAwait, record->writeAwait, record->readMergedPerSec,
                              record->writeMergedPerSec}),
                 texts);
        QCOMPARE(record->readsCompleted, readsCompleted);
    }
    QCOMPARE(found, names);
}

void TestPerformanceMonitor::getDiskIoInfo_takesHostileNamesLiterally()
{
    QTemporaryDir dir;
    const QString marker = dir.filePath(QStringLiteral("pwned"));
    // Blanks separate lsblk's columns, so these names do without them; the
    // backslash would be expanded by an awk -v assignment.
    const QStringList hostile = {
        QStringLiteral("\"q\"';touch${IFS}%1;'").arg(marker),
        QStringLiteral("$(touch${IFS}%1)`touch${IFS}%1`").arg(marker),
        QStringLiteral("back\\tslash"),
    };
    // Each fake tool is a printf that prints one quoted argument per line, so the names reach
    // getDiskIoInfo byte for byte and give the same output on every run.
    QByteArray disks = "printf '%s\\n'";
    QByteArray stats = "printf '%s\\n'";
    for (const QString &name : hostile) {
        // Name, a size of 1073741824 bytes (1 GiB) and RM 0, so every disk is kept.
        disks += ' ' + word(name + QStringLiteral(" 1073741824 0"));
        // Three leading fields and 11 counters, enough for diskCountersFrom.
        stats += ' ' + word(QStringLiteral("   8       0 %1 1 2 3 4 5 6 7 8 9 10 11").arg(name));
    }
    FakeTools tools;
    tools.script(QStringLiteral("lsblk"), disks);
    tools.script(QStringLiteral("cat"), stats);

    QList<QSharedPointer<DiskIoRecord>> records;
    ::getDiskIoInfo(records);
    QStringList names;
    for (const auto &record : qAsConst(records))
        names << record->name;
    QCOMPARE(names, hostile);
    // A marker file would mean a name had been run as shell code.
    QVERIFY(!QFile::exists(marker));
}

void TestPerformanceMonitor::netDevCounters_data()
{
    QTest::addColumn<QString>("netDev");
    QTest::addColumn<QString>("interfaces");
    // Each interface is written as "name rxBytes txBytes", in the order the text lists them.
    QTest::newRow("x86-64 vm") << fixtureText(QStringLiteral("net-dev/vm-debian12-a.txt"))
                               << "lo 64950 64950, ifb0 0 0, ifb1 0 0, eth0 57201448 163093";
    QTest::newRow("old kernel joins a long count to the name")
        << fixtureText(QStringLiteral("net-dev/arm64-3.10-joined.txt")) << "lo 14128 14128, wlan0 0 0";
    // The first two lines of /proc/net/dev are column headers; section 0 to 1 keeps only them,
    // which yields no interface.
    QTest::newRow("headers only") << fixtureText(QStringLiteral("net-dev/vm-debian12-a.txt")).section('\n', 0, 1)
                                  << "";
    QTest::newRow("nothing") << "" << "";
}

void TestPerformanceMonitor::netDevCounters()
{
    QFETCH(QString, netDev);
    QFETCH(QString, interfaces);
    QStringList found;
    for (const NetDevCounters &counters : netDevCountersFrom(netDev))
        found << QStringLiteral("%1 %2 %3").arg(counters.name).arg(counters.rxBytes).arg(counters.txBytes);
    QCOMPARE(found.join(QStringLiteral(", ")), interfaces);
}

void TestPerformanceMonitor::getNetworkInfo_samplesUpInterfacesOnly_data()
{
    QTest::addColumn<QString>("secondSample");
    QTest::addColumn<QString>("rxMbPerSec");
    QTest::addColumn<QString>("txMbPerSec");
    QTest::newRow("rising counters") << "net-dev/vm-debian12-b.txt" << "23.2388" << "0.271893";
    QTest::newRow("counters restarted count from 0") << "net-dev/vm-debian12-restarted.txt" << "50" << "1.99995";
}

// Runs in a network namespace of its own: lo, the veth pair eth0 and veth1 up
// (Qt sees a veth as up only while its peer is up too), the bridge br0 down.
// The counters are recorded ones that list eth0 and not veth1.
void TestPerformanceMonitor::getNetworkInfo_samplesUpInterfacesOnly()
{
    QFETCH(QString, secondSample);
    QFETCH(QString, rxMbPerSec);
    QFETCH(QString, txMbPerSec);
    // The new namespace holds only a down lo, so the links made below are the only others Qt can
    // see.
    if (::unshare(CLONE_NEWNET) != 0)
        QSKIP("cannot create a network namespace (needs root); no interfaces of the test's own");
    QVERIFY(runIp(QStringLiteral("link set lo up")));
    QVERIFY(runIp(QStringLiteral("link add eth0 type veth peer name veth1")));
    // A fixed address lets the record's mac and the log lines be compared.
    QVERIFY(runIp(QStringLiteral("link set eth0 address 02:00:00:00:00:01")));
    QVERIFY(runIp(QStringLiteral("link set eth0 up")));
    QVERIFY(runIp(QStringLiteral("link set veth1 up")));
    // br0 is never set up, so it stays down and must be refused for its flags.
    QVERIFY(runIp(QStringLiteral("link add br0 type bridge")));
    // The kernel marks a link up on a queue of its own, a while after ip has
    // returned, and up to a second later when other links of the machine
    // changed just before; until then Qt sees eth0 down.
    QTRY_VERIFY_WITH_TIMEOUT(interfaceUp(QStringLiteral("eth0")) && interfaceUp(QStringLiteral("lo")),
                             probeLimitMs);

    FakeTools tools;
    // /proc/net/dev is read twice: the recorded first sample, then the row's second.
    fakeRuns(tools, QStringLiteral("cat"),
             {{QStringLiteral("/proc/net/dev"),
               {QStringLiteral("net-dev/vm-debian12-a.txt"), secondSample}}});
    LogCapture log;
    QList<QSharedPointer<NetRecord>> records;
    getNetworkInfo(records);

    // lo and br0 are refused, as the log checks below show, which leaves eth0 as the only record.
    QCOMPARE(records.size(), 1);
    QCOMPARE(records.at(0)->mac, QStringLiteral("02:00:00:00:00:01"));
    // Both rows expect the first sample's byte counts, so the record keeps the first sample's
    // counters while its rates come from the step to the second.
    QCOMPARE(records.at(0)->rxBytes, quint64(57201448));
    QCOMPARE(records.at(0)->txBytes, quint64(163093));
    QCOMPARE(records.at(0)->rxMbPerSec, rxMbPerSec);
    QCOMPARE(records.at(0)->txMbPerSec, txMbPerSec);
    QVERIFY(log.contains(QtWarningMsg, QStringLiteral(
        "[ getNetworkInfo ] Network Interface flags not right, do not collect data. name:br0 mac:")));
    QVERIFY(log.contains(QtWarningMsg, QStringLiteral(
        "[ getNetworkInfo ] Network Interface type not right, do not collect data, name:lo mac:00:00:00:00:00:00 flags:")));
    QVERIFY(log.contains(QtDebugMsg, QStringLiteral(
        "[ getNetworkInfo ] Network Interface collect data, name:eth0 mac:02:00:00:00:00:01 flags:")));
}

void TestPerformanceMonitor::processRecords_data()
{
    QTest::addColumn<QString>("top");
    QTest::addColumn<quint64>("memTotalKb");
    QTest::addColumn<int>("count");
    QTest::addColumn<QStringList>("first"); // user, pid, command, %CPU, %MEM, memUsage

    const QString vm = fixtureText(QStringLiteral("top/vm-debian12.txt"));
    // The first seven lines of top's output, up to the column header, with a line end added; they
    // alone yield no record.
    const QString summary = vm.section(QLatin1Char('\n'), 0, 6) + QLatin1Char('\n');
    // memUsage is %MEM of the total, rounded: 1.3 % of 24682084 kB is 320867.09, giving 320867.
    QTest::newRow("x86-64 vm") << vm << quint64(24682084) << 17
                               << QStringList{"root", "19080", "cc1plus", "100.0", "1.3", "320867"};
    QTest::newRow("arm64, a command with blanks keeps its first word")
        << fixtureText(QStringLiteral("top/arm64-procps-3.3.12.txt")) << quint64(3902148) << 8
        << QStringList{"user", "2211", "Web", "6.2", "7.4", "288759"};
    QTest::newRow("summary only") << summary << quint64(24682084) << 0 << QStringList();
    // The first process line has 11 columns and no command, so it is passed over. The second gives
    // 0.5 % of 1000 kB = 5.
    QTest::newRow("line of 11 columns passed over")
        << summary + "  123 root 20 0 0 0 0 S 0.0 0.0 0:00.00\n  124 root 20 0 0 0 0 S 0.0 0.5 0:00.00 init\n"
        << quint64(1000) << 1 << QStringList{"root", "124", "init", "0.0", "0.5", "5"};
    // With no memory total, memUsage is 0 while the %MEM text is kept.
    QTest::newRow("no memory figure") << vm << quint64(0) << 17
                                      << QStringList{"root", "19080", "cc1plus", "100.0", "1.3", "0"};
    // top's text is kept as printed; only the size computed from it must be one.
    const QStringList noSizes = {"nan", "inf", "-5.0", "1e308"};
    // Each figure that is no size keeps its text in memPercent but makes memUsage 0.
    for (const QString &memPercent : noSizes) {
        QTest::addRow("%%MEM of %s", qPrintable(memPercent))
            << summary + QStringLiteral("  124 root 20 0 0 0 0 S 0.0 %1 0:00.00 init\n").arg(memPercent)
            << quint64(1000) << 1 << QStringList{"root", "124", "init", "0.0", memPercent, "0"};
    }
}

void TestPerformanceMonitor::processRecords()
{
    QFETCH(QString, top);
    QFETCH(quint64, memTotalKb);
    QFETCH(int, count);
    QFETCH(QStringList, first);
    QList<QSharedPointer<ProcessRecord>> records;
    appendProcessRecords(top, memTotalKb, records);
    QCOMPARE(records.size(), count);
    if (count > 0) {
        const ProcessRecord &record = *records.at(0);
        QCOMPARE((QStringList{record.user, record.pid, record.command, record.cpuPercent, record.memPercent,
                              record.memUsage}),
                 first);
    }
}

// The only test that asks for MemTotal, which the process keeps once read.
void TestPerformanceMonitor::getProcessInfo_appendsTopProcesses()
{
    FakeTools tools;
    // getProcessInfo must call top as "top -bn 1"; any other arguments fail.
    fakeRuns(tools, QStringLiteral("top"), {{QStringLiteral("-bn 1"), {QStringLiteral("top/vm-debian12.txt")}}});
    fakeRuns(tools, QStringLiteral("cat"),
             {{QStringLiteral("/proc/meminfo"), {QStringLiteral("meminfo/vm-debian12.txt")}}});
    const auto earlier = QSharedPointer<ProcessRecord>::create();
    QList<QSharedPointer<ProcessRecord>> records{earlier};
    getProcessInfo(records);
    // One record of the caller's plus the 17 the fixture yields in processRecords.
    QCOMPARE(records.size(), 18);
    QCOMPARE(records.at(0), earlier);
    // Equal to the figure processRecords gets with a total of 24682084 kB; here the total comes
    // from the meminfo fixture.
    QCOMPARE(records.at(1)->memUsage, QStringLiteral("320867"));
    // The last line of top's fixture is top itself, and the records keep top's order.
    QCOMPARE(records.last()->command, QStringLiteral("top"));
}

QTEST_GUILESS_MAIN(TestPerformanceMonitor)
#include "test_performance_monitor.moc"
