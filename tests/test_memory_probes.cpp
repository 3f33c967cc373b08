/*
 * Tests the memory probes against fake command-line tools. Each test uses FakeTools to install
 * fixtures or scripts for lsb_release, dmidecode, sudo and cat, captures the log with LogCapture,
 * then calls a probe. It compares the probe's result and also the commands and values it logged.
 * measureMemoryTotal is driven through the paths the data rows name, from summing
 * firmware-reported modules to falling back on the kernel's MemTotal. modulesTotalGb is checked on
 * its own with raw size and unit texts. getMemoryTotal and getMemTotalKb are checked for keeping a
 * figure across later calls.
 */
#include "fake_tools.h"
#include "log_capture.h"
#include "memory_probes.h"
#include "memory_probes_p.h"
#include "system_utils.h"

#include <QtTest>

namespace {

// Stands in for sudo when it cannot ask for a password: both refusals go to standard error and the
// exit status is 1, so no module output comes through it.
const char refusingSudo[] =
    "echo 'sudo: a terminal is required to read the password; either use the -S option to read"
    " from standard input or configure an askpass helper' >&2\n"
    "echo 'sudo: a password is required' >&2\n"
    "exit 1";

// A fixture of "" stands for a tool that is there but prints nothing.
void printOrFail(FakeTools &tools, const QString &tool, const QString &fixture)
{
    // An empty fixture name goes to failing() rather than printFixture(), so data rows pass "" for
    // a tool that should fail; the "nothing measurable" row uses it for both dmidecode and cat.
    if (fixture.isEmpty())
        tools.failing(tool);
    else
        tools.printFixture(tool, fixture);
}

// The kernel's figures come through `cat /proc/meminfo`, the modules through
// `sudo dmidecode -t memory`.
void fakeMachine(FakeTools &tools, const QString &issue, const QString &modules, bool sudoRefuses,
                 const QString &meminfo)
{
    // lsb_release always prints a fixture, since every row expects the `lsb_release -id` command
    // in the log and the rows use the issue fixture to choose between the module and kernel paths.
    tools.printFixture(QStringLiteral("lsb_release"), issue);
    printOrFail(tools, QStringLiteral("dmidecode"), modules);
    // dmidecode is faked even when sudo refuses, so a refused row shows that the fallback comes
    // from sudo's failure and not from a missing tool.
    if (sudoRefuses)
        tools.script(QStringLiteral("sudo"), refusingSudo);
    else
        tools.passThrough(QStringLiteral("sudo"));
    printOrFail(tools, QStringLiteral("cat"), meminfo);
}

} // namespace

class TestMemoryProbes : public QObject
{
    Q_OBJECT

private slots:
    void measureMemoryTotal_choosesPathAndFallsBack_data();
    void measureMemoryTotal_choosesPathAndFallsBack();
    void measureMemoryTotal_logsEachModuleTextWithinTheBound();
    void modulesTotalGb_sumsEachModuleInItsUnit_data();
    void modulesTotalGb_sumsEachModuleInItsUnit();
    void getMemoryTotal_measuresOnlyOnce();
    void getMemoryAvailableRatio_dividesKernelFigures_data();
    void getMemoryAvailableRatio_dividesKernelFigures();
    void getMemTotalKb_keepsFirstNonZeroFigure();
};

// With the module path, sizes are summed in their own units, e.g. 8 GB plus 512 MB is 8 + 512/1024
// = 8.5. With the kernel path, MemTotal in kB is divided by 1048576 and kept to one decimal:
// meminfo/vm-debian12.txt holds 24682084 kB, giving 23.538, so 23.5.
void TestMemoryProbes::measureMemoryTotal_choosesPathAndFallsBack_data()
{
    QTest::addColumn<QString>("issue");
    QTest::addColumn<QString>("modules");
    QTest::addColumn<bool>("sudoRefuses");
    QTest::addColumn<QString>("meminfo");
    QTest::addColumn<bool>("onArm");
    QTest::addColumn<double>("expected");
    // The module path's log line, or "" when the modules must not be asked.
    QTest::addColumn<QString>("moduleLog");

    const QString debian = QStringLiteral("lsb_release/debian-12.txt");
    const QString kylin = QStringLiteral("lsb_release/kylin-v10.txt");
    const QString oneModule = QStringLiteral("dmidecode/memory-one-module.txt");
    const QString twoModules = QStringLiteral("dmidecode/memory-two-modules.txt");
    const QString thinClient = QStringLiteral("meminfo/x86-thin-client.txt");

    QTest::newRow("one module in MB")
        << debian << oneModule << false << thinClient << false << 16.0
        << "memTotalValue = \"16384\" , memTotalUnit = \"MB\"";
    QTest::newRow("modules summed, each in its unit")
        << debian << twoModules << false << thinClient << false << 8.5
        << "memTotalValue = \"8\\n512\" , memTotalUnit = \"GB\\nMB\"";
    QTest::newRow("ARM reads the kernel")
        << debian << twoModules << false << "meminfo/arm-rpi4.txt" << true << 3.7 << "";
    // With the kylin issue fixture no log line may mention dmidecode, although dmidecode and sudo
    // would both answer.
    QTest::newRow("Kylin reads the kernel")
        << kylin << twoModules << false << thinClient << false << 7.7 << "";
    // 3170534104 kB is above 2147483647, the largest signed 32-bit int, and 3170534104 / 1048576 =
    // 3023.66 rounds to 3023.7.
    QTest::newRow("kernel MemTotal beyond 32 bits")
        << kylin << twoModules << false << "meminfo/x86-large-server.txt" << false << 3023.7 << "";
    QTest::newRow("no dmidecode: kernel figure (this machine)")
        << debian << "" << false << "meminfo/vm-debian12.txt" << false << 23.5
        << "memTotalValue = \"\" , memTotalUnit = \"\"";
    // Sudo's refusal leaves both module texts empty, and they are still logged; the thin-client
    // MemTotal of 8041128 kB gives 7.67, so 7.7.
    QTest::newRow("sudo refused: kernel figure")
        << debian << twoModules << true << thinClient << false << 7.7
        << "memTotalValue = \"\" , memTotalUnit = \"\"";
    // Only the prefix of the module log line is checked; with dmidecode and cat both failing and
    // sudo refusing, the total is 0.0.
    QTest::newRow("nothing measurable")
        << debian << "" << true << "" << false << 0.0 << "memTotalValue =";
    // Two modules of 1e308 GB sum past the largest double, so the module total is dropped and the
    // kernel's 7.7 is returned, with the module texts still logged.
    QTest::newRow("modules adding up beyond a double: kernel figure")
        << debian << "dmidecode/memory-absurd-modules.txt" << false << thinClient << false << 7.7
        << "memTotalValue = \"1e308\\n1e308\" , memTotalUnit = \"GB\\nGB\"";
}

void TestMemoryProbes::measureMemoryTotal_choosesPathAndFallsBack()
{
    QFETCH(QString, issue);
    QFETCH(QString, modules);
    QFETCH(bool, sudoRefuses);
    QFETCH(QString, meminfo);
    QFETCH(bool, onArm);
    QFETCH(double, expected);
    QFETCH(QString, moduleLog);
    FakeTools tools;
    fakeMachine(tools, issue, modules, sudoRefuses, meminfo);
    LogCapture log;

    QCOMPARE(measureMemoryTotal(onArm), expected);
    QVERIFY(log.contains(QtDebugMsg, QStringLiteral("cmd = \"lsb_release -id\"")));
    // An empty moduleLog means the kernel path was taken without asking the modules, so no line
    // may even mention dmidecode; otherwise the whole log is printed as the failure message.
    if (moduleLog.isEmpty())
        QVERIFY(!log.contains(QStringLiteral("dmidecode")));
    else
        QVERIFY2(log.contains(QtDebugMsg, QStringLiteral("[ getMemoryTotal ] ") + moduleLog),
                 qPrintable(log.lines().join(QLatin1Char('\n'))));
}

// A firmware table of 5000 modules of 1 GB: sizes "1\n1\n...1" of 9999 bytes,
// units "GB\nGB\n...GB" of 14999 bytes. Each text is logged up to 8192 bytes.
void TestMemoryProbes::measureMemoryTotal_logsEachModuleTextWithinTheBound()
{
    FakeTools tools;
    // dmidecode starts out failing and is then replaced by a script, while sudo passes through to
    // an awk program printing 5000 Size lines.
    fakeMachine(tools, QStringLiteral("lsb_release/debian-12.txt"), QString(), false,
                QStringLiteral("meminfo/x86-thin-client.txt"));
    tools.script(QStringLiteral("dmidecode"),
                 "exec awk 'BEGIN { for (i = 0; i < 5000; i++) print \"\\tSize: 1 GB\" }'");
    LogCapture log;

    QCOMPARE(measureMemoryTotal(false), 5000.0);
    // Sizes: 4096 copies of "1\n" fill the 8192 bytes, leaving 9999 - 8192 = 1807. Units: 2730
    // copies of "GB\n" make 8190 bytes, and a final "GB" brings them to 8192, leaving 14999 - 8192
    // = 6807. Newlines show as an escaped \n in the logged text.
    const QString expected = QStringLiteral("[ getMemoryTotal ] memTotalValue = \"")
        + QStringLiteral("1\\n").repeated(4096) + QStringLiteral(" [1807 bytes left out]\" ,"
                                                               " memTotalUnit = \"")
        + QStringLiteral("GB\\n").repeated(2730) + QStringLiteral("GB [6807 bytes left out]\"");
    // Comparing with a one-item list also proves the line is logged only once.
    QCOMPARE(log.lines(QtDebugMsg).filter(QStringLiteral("memTotalValue")), QStringList{expected});
}

// Sizes and units are parallel newline-separated lists. These rows treat only GB, in any case, as
// gigabytes; kB, TB and no unit are all taken as MB and divided by 1024.
void TestMemoryProbes::modulesTotalGb_sumsEachModuleInItsUnit_data()
{
    QTest::addColumn<QString>("sizes");
    QTest::addColumn<QString>("units");
    QTest::addColumn<double>("expected");
    QTest::newRow("MB") << "16384" << "MB" << 16.0;
    QTest::newRow("GB in any case") << "16" << "gb" << 16.0;
    QTest::newRow("GB and MB") << "8\n8192" << "GB\nMB" << 16.0;
    QTest::newRow("kB counts as MB") << "2048" << "kB" << 2.0;
    QTest::newRow("TB counts as MB") << "1024" << "TB" << 1.0;
    QTest::newRow("no unit counts as MB") << "4096" << "" << 4.0;
    // 1000 / 1024 = 0.977, kept to one decimal as 1.0.
    QTest::newRow("one decimal") << "1000" << "MB" << 1.0;
    // 2200 / 1024 = 2.148 gives 2.1; rounding each module first would give 1.1 + 1.1 = 2.2.
    QTest::newRow("sum rounded once") << "1100\n1100" << "MB\nMB" << 2.1;
    QTest::newRow("no number") << "Unknown" << "" << 0.0;
    // A line that is not a number adds nothing while its neighbour still counts, and sizes and
    // units stay paired by position.
    QTest::newRow("no number, beside a module") << "Unknown\n8" << "\nGB" << 8.0;
    // Qt reads these as numbers, but none is the size of a module.
    QTest::newRow("not a number") << "nan\n8" << "GB\nGB" << 8.0;
    QTest::newRow("infinite") << "inf\n8" << "GB\nGB" << 8.0;
    QTest::newRow("beyond a double") << "1e400\n8" << "GB\nGB" << 8.0;
    // Negative sizes are dropped, not subtracted: -8 GB beside 16 GB gives 16, not 8.
    QTest::newRow("negative in GB") << "-8\n16" << "GB\nGB" << 16.0;
    QTest::newRow("negative in MB") << "-8192\n16384" << "MB\nMB" << 16.0;
    // When the sum itself overflows, the result is 0.0.
    QTest::newRow("sum beyond a double") << "1e308\n1e308" << "GB\nGB" << 0.0;
    QTest::newRow("nothing") << "" << "" << 0.0;
}

void TestMemoryProbes::modulesTotalGb_sumsEachModuleInItsUnit()
{
    QFETCH(QString, sizes);
    QFETCH(QString, units);
    QFETCH(double, expected);
    QCOMPARE(modulesTotalGb(sizes, units), expected);
}

// Only this test calls getMemoryTotal, and the comparison with measureMemoryTotal expects this
// first call to measure the first fake machine.
void TestMemoryProbes::getMemoryTotal_measuresOnlyOnce()
{
    FakeTools tools;
    fakeMachine(tools, QStringLiteral("lsb_release/debian-12.txt"),
                QStringLiteral("dmidecode/memory-one-module.txt"), false,
                QStringLiteral("meminfo/x86-thin-client.txt"));
    const double first = getMemoryTotal();
    QCOMPARE(first, measureMemoryTotal(isArm()));

    fakeMachine(tools, QStringLiteral("lsb_release/kylin-v10.txt"),
                QStringLiteral("dmidecode/memory-two-modules.txt"), false,
                QStringLiteral("meminfo/arm-rpi4.txt"));
    // This makes sure the second machine really measures differently, so an equal result below can
    // only come from the kept figure.
    QVERIFY(measureMemoryTotal(isArm()) != first);
    LogCapture log;
    QCOMPARE(getMemoryTotal(), first);
    // Measuring logs at least the lsb_release command, so an empty log shows the later call ran
    // none.
    QVERIFY2(log.lines().isEmpty(), "a later call ran a command");
}

// The ratio is MemAvailable / MemTotal from the kernel, e.g. 5893412 / 8041128 = 0.733; a missing
// MemAvailable or a failing cat gives 0.0.
void TestMemoryProbes::getMemoryAvailableRatio_dividesKernelFigures_data()
{
    QTest::addColumn<QString>("meminfo");
    QTest::addColumn<double>("expected");
    QTest::newRow("this machine") << "meminfo/vm-debian12.txt" << 24320572.0 / 24682084.0;
    QTest::newRow("x86 terminal") << "meminfo/x86-thin-client.txt" << 5893412.0 / 8041128.0;
    QTest::newRow("no MemAvailable") << "meminfo/armv7-3.10-no-memavailable.txt" << 0.0;
    QTest::newRow("no figures at all") << "" << 0.0;
}

void TestMemoryProbes::getMemoryAvailableRatio_dividesKernelFigures()
{
    QFETCH(QString, meminfo);
    QFETCH(double, expected);
    FakeTools tools;
    printOrFail(tools, QStringLiteral("cat"), meminfo);
    LogCapture log;
    QCOMPARE(getMemoryAvailableRatio(), expected);
    // Both pipelines must be logged for every row, even when cat fails, so each figure is read by
    // its own command.
    for (const char *field : {"MemTotal", "MemAvailable"}) {
        const QString cmd = QStringLiteral("cmd = \"cat /proc/meminfo | grep %1 | awk -F':' '{print $2}'"
                                           " | awk -F' ' '{print $1}'\"")
                                .arg(QLatin1String(field));
        QVERIFY2(log.contains(QtDebugMsg, cmd), qPrintable(log.lines().join(QLatin1Char('\n'))));
    }
}

// A failed read gives 0 and is not kept. The first non-zero figure is kept, so the thin-client
// fixture afterwards still yields the large server's figure.
void TestMemoryProbes::getMemTotalKb_keepsFirstNonZeroFigure()
{
    FakeTools tools;
    tools.failing(QStringLiteral("cat"));
    QCOMPARE(getMemTotalKb(), quint64(0));

    tools.printFixture(QStringLiteral("cat"), QStringLiteral("meminfo/x86-large-server.txt"));
    QCOMPARE(getMemTotalKb(), quint64(3170534104));

    tools.printFixture(QStringLiteral("cat"), QStringLiteral("meminfo/x86-thin-client.txt"));
    QCOMPARE(getMemTotalKb(), quint64(3170534104));
}

QTEST_GUILESS_MAIN(TestMemoryProbes)
#include "test_memory_probes.moc"
