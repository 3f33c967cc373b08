#include "cpu_frequency_p.h"
#include "fake_tools.h"
#include "log_capture.h"

#include <QtTest>

class TestCpuFrequency : public QObject
{
    Q_OBJECT

private slots:
    void cpuFrequency_takesLargestSource_data();
    void cpuFrequency_takesLargestSource();
    void cpuFrequency_toolsPrintingWithoutEnd();
};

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

QTEST_GUILESS_MAIN(TestCpuFrequency)
#include "test_cpu_frequency.moc"
