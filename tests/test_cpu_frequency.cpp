#include "cpu_frequency_p.h"
#include "fake_tools.h"
#include "log_capture.h"

#include <QtTest>

#include <algorithm>

class TestCpuFrequency : public QObject
{
    Q_OBJECT

private slots:
    void cpuFrequency_takesLargestSource_data();
    void cpuFrequency_takesLargestSource();
    void cpuFrequency_toolsPrintingWithoutEnd();
    void cpuFrequency_logsAtMostSixtyFourMhzLines_data();
    void cpuFrequency_logsAtMostSixtyFourMhzLines();
    void cpuFrequency_logsOneLongMhzLineCut();
};

namespace {

// The probe over no kernel figure, with the firmware's processor table.
quint64 frequencyWithoutKernelFigure(FakeTools &tools)
{
    tools.passThrough(QStringLiteral("sudo"));
    tools.printFixture(QStringLiteral("dmidecode"),
                       QStringLiteral("dmidecode/processor-x86-thin-client.txt"));
    return cpu_frequency_at(QFile::encodeName(fixturePath("cpuinfo/missing.txt")).toStdString());
}

QStringList colonsLines(const LogCapture &log)
{
    return log.lines(QtInfoMsg).filter(QRegularExpression(QStringLiteral("^colons : ")));
}

} // namespace

void TestCpuFrequency::cpuFrequency_takesLargestSource_data()
{
    QTest::addColumn<QString>("cpuinfo");
    QTest::addColumn<QString>("dmidecode");
    QTest::addColumn<bool>("sudoRefuses");
    QTest::addColumn<QString>("lscpu");
    QTest::addColumn<quint64>("expected");

    const QString thinClient = QStringLiteral("cpuinfo/x86-thin-client.txt");
    const QString gx420 = QStringLiteral("cpuinfo/x86-amd-gx420ca.txt");
    const QString maxSpeed = QStringLiteral("dmidecode/processor-x86-thin-client.txt");

    QTest::newRow("this machine: kernel only, whole Hz")
        << "cpuinfo/x86-vm-epyc.txt" << "" << false << "lscpu/x86-vm-epyc.txt" << quint64(2096013000);
    QTest::newRow("last cpu MHz line, not the largest")
        << gx420 << "" << false << "" << quint64(1200000000);
    QTest::newRow("firmware Max Speed above the kernel")
        << thinClient << maxSpeed << false << "" << quint64(3800000000);
    QTest::newRow("lscpu CPU max MHz above both")
        << thinClient << maxSpeed << false << "lscpu/x86-thin-client.txt" << quint64(3900000000);
    QTest::newRow("Max Speed Unknown keeps the kernel figure")
        << gx420 << "dmidecode/processor-unknown-speed.txt" << false << "" << quint64(1200000000);
    QTest::newRow("sudo refused: no firmware figure")
        << thinClient << maxSpeed << true << "" << quint64(2400000000);
    QTest::newRow("ARM without cpu MHz lines")
        << "cpuinfo/arm-rpi4.txt" << "" << false << "lscpu/arm-rpi4.txt" << quint64(1800000000);
    QTest::newRow("no source") << "cpuinfo/missing.txt" << "" << false << "" << quint64(0);
}

void TestCpuFrequency::cpuFrequency_takesLargestSource()
{
    QFETCH(QString, cpuinfo);
    QFETCH(QString, dmidecode);
    QFETCH(bool, sudoRefuses);
    QFETCH(QString, lscpu);
    QFETCH(quint64, expected);
    FakeTools tools;
    for (const auto &tool : {qMakePair(QStringLiteral("dmidecode"), dmidecode),
                             qMakePair(QStringLiteral("lscpu"), lscpu)}) {
        if (tool.second.isEmpty())
            tools.failing(tool.first);
        else
            tools.printFixture(tool.first, tool.second);
    }
    if (sudoRefuses)
        tools.script(QStringLiteral("sudo"), "echo 'sudo: a password is required' >&2; exit 1");
    else
        tools.passThrough(QStringLiteral("sudo"));

    QCOMPARE(quint64(cpu_frequency_at(QFile::encodeName(fixturePath(cpuinfo)).toStdString())),
             expected);
}

// Both tools print their figure line without end: the probe still reads the
// figures, and what it logs of them stays small, where it used to log every
// line (a few hundred MB a refresh, growing until memory ran out).
void TestCpuFrequency::cpuFrequency_toolsPrintingWithoutEnd()
{
    FakeTools tools;
    tools.passThrough(QStringLiteral("sudo"));
    tools.script(QStringLiteral("dmidecode"), "exec yes '\tMax Speed: 900 MHz'");
    tools.script(QStringLiteral("lscpu"), "exec yes 'CPU MHz: 1000.000'");
    LogCapture log;

    QCOMPARE(quint64(cpu_frequency_at(QFile::encodeName(fixturePath("cpuinfo/missing.txt")).toStdString())),
             quint64(1000000000));
    const QStringList lines = log.lines(QtInfoMsg);
    qint64 logged = 0;
    for (const QString &line : lines)
        logged += line.toUtf8().size();
    QVERIFY2(logged < 64 * 1024, qPrintable(QString::number(logged)));
    // Both outputs are logged, each ending in a note of what was left out.
    QCOMPARE(lines.filter(QRegularExpression(QStringLiteral(
                              "^processor info :  \\(.*\\[\\d+ bytes left out\\]\"\\)$"))).size(),
             2);
}

// Each "MHz" line of lscpu is logged in parts, but no more than 64 of one
// output; a note counts the others. The figure comes from every line.
void TestCpuFrequency::cpuFrequency_logsAtMostSixtyFourMhzLines_data()
{
    QTest::addColumn<int>("mhzLines");
    QTest::addColumn<QString>("note"); // the last line, or "" for none
    QTest::newRow("a real count") << 3 << "";
    QTest::newRow("one line below the cap") << 63 << "";
    QTest::newRow("exactly the cap") << 64 << "";
    QTest::newRow("one line over") << 65 << "colons :  [1 lines left out]";
    QTest::newRow("a thousand") << 1000 << "colons :  [936 lines left out]";
}

void TestCpuFrequency::cpuFrequency_logsAtMostSixtyFourMhzLines()
{
    QFETCH(int, mhzLines);
    QFETCH(QString, note);
    FakeTools tools;
    // Line i reads "CPU<i> MHz: <1000 + i>.000", between lines without "MHz".
    tools.script(QStringLiteral("lscpu"),
                 "exec awk 'BEGIN { for (i = 0; i < " + QByteArray::number(mhzLines)
                     + "; i++) printf \"Model name: x\\nCPU%d MHz: %d.000\\n\", i, 1000 + i }'");
    LogCapture log;

    // The firmware's Max Speed is 3800 MHz.
    QCOMPARE(frequencyWithoutKernelFigure(tools),
             quint64(std::max(3800, 1000 + mhzLines - 1)) * 1000000);
    QStringList expected;
    for (int i = 0; i < std::min(mhzLines, 64); ++i)
        expected << QStringLiteral("colons :  (\"CPU%1\", \"MHz:\", \"%2.000\")").arg(i).arg(1000 + i);
    if (!note.isEmpty())
        expected << note;
    QCOMPARE(colonsLines(log), expected);
}

// One "MHz" line of 200017 bytes in its parts (CPU, MHz:, 100000 times x,
// 1000.000, with the line feeds they stand for): the first 8192 bytes are
// logged, and the figure is still read from its end.
void TestCpuFrequency::cpuFrequency_logsOneLongMhzLineCut()
{
    FakeTools tools;
    tools.script(QStringLiteral("lscpu"),
                 "exec awk 'BEGIN { printf \"CPU MHz:\"; for (i = 0; i < 100000; i++) printf \" x\";"
                 " print \" 5000.000\" }'");
    LogCapture log;

    QCOMPARE(frequencyWithoutKernelFigure(tools), quint64(5000000000));
    // "CPU\nMHz:\n" and 4092 parts "x" with their line feeds but the last.
    const QString kept = QStringLiteral("\"x\", ").repeated(4091);
    QCOMPARE(colonsLines(log), QStringList{QStringLiteral("colons :  (\"CPU\", \"MHz:\", ") + kept
                                           + QStringLiteral("\"x [191825 bytes left out]\")")});
}

QTEST_GUILESS_MAIN(TestCpuFrequency)
#include "test_cpu_frequency.moc"
