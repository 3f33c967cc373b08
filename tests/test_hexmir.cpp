#include "disk.h"
#include "fake_tools.h"
#include "hexmir.h"
#include "hexmir_p.h"
#include "os_info.h"
#include "partition_probe.h"
#include "test_files.h"

#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

class TestHexmir : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void numberTexts_data();
    void numberTexts();
    void diskRows_data();
    void diskRows();
    void diskRowCopyAndAssignmentKeepTextsOnly();
    void osText_data();
    void osText();
    void update_refreshesRowsAndAnnouncesOnce();

private:
    QTemporaryDir m_home;
};

void TestHexmir::initTestCase()
{
    // ServerInfo reads the desktop client's settings under the documents
    // location; an empty HOME keeps the real user's files out of the test.
    qputenv("HOME", QFile::encodeName(m_home.path()));
}

void TestHexmir::numberTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("memory rounds to two digits") << memoryText(15.6) << "16";
    QTest::newRow("memory below ten") << memoryText(7.8) << "7.8";
    QTest::newRow("memory from 100 GB up") << memoryText(125.8) << "1.3e+02";
    QTest::newRow("no memory") << memoryText(0) << "0";
    QTest::newRow("available ratio") << memoryText(0.4567) << "0.46";
    QTest::newRow("2.4 GHz") << frequencyText(2400000000ULL) << "2.4";
    QTest::newRow("no frequency") << frequencyText(0) << "0.0";
    QTest::newRow("just under 2.3 GHz") << frequencyText(2249999999ULL) << "2.2";
    QTest::newRow("largest figure, in single precision") << frequencyText(~0ULL) << "18446743552.0";
    QTest::newRow("system from its release record")
        << osInfoText(OsInfo{"example", "Example OS 2.1", 2, 1, 0, 5}) << "Example OS 2.1 2.1.0 build 5";
    QTest::newRow("system name holding a place marker")
        << osInfoText(OsInfo{"odd", "Odd %2 OS", 1, 2, 3, 4}) << "Odd %2 OS 1.2.3 build 4";
    QTest::newRow("no release information") << osInfoText(OsInfo()) << " 0.0.0 build 0";
}

void TestHexmir::numberTexts()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(text, expected);
}

void TestHexmir::diskRows_data()
{
    QTest::addColumn<QString>("totalGb");
    QTest::addColumn<QString>("usedGb");
    QTest::addColumn<QString>("usedRatio");
    QTest::addColumn<QString>("capability");
    QTest::addColumn<QString>("usecapability");
    QTest::addColumn<QString>("ratio");
    QTest::addColumn<QString>("available");
    QTest::newRow("typical") << "465.76" << "12.3456" << "0.23"
                             << "465.8" << "12.3" << "0.2" << "453.5";
    QTest::newRow("free size from the rounded texts") << "10.06" << "5.04" << "0.5"
                                                      << "10.1" << "5.0" << "0.5" << "5.1";
    QTest::newRow("used above total") << "1" << "1.5" << "1.5"
                                      << "1.0" << "1.5" << "1.5" << "-0.5";
    QTest::newRow("texts that are no numbers") << "" << "n/a" << ""
                                               << "0.0" << "0.0" << "0.0" << "0.0";
}

void TestHexmir::diskRows()
{
    QFETCH(QString, totalGb);
    QFETCH(QString, usedGb);
    QFETCH(QString, usedRatio);
    PartitionRecord record;
    record.devicePath = QStringLiteral("/dev/sda1");
    record.totalGb = totalGb;
    record.usedGb = usedGb;
    record.usedRatio = usedRatio;

    Disk row;
    fillDiskRow(row, record);
    QCOMPARE(row.partition(), QStringLiteral("/dev/sda1"));
    QTEST(row.capability(), "capability");
    QTEST(row.usecapability(), "usecapability");
    QTEST(row.ratio(), "ratio");
    QTEST(row.availablecapability(), "available");
}

void TestHexmir::diskRowCopyAndAssignmentKeepTextsOnly()
{
    QObject parent;
    Disk row(&parent);
    row.setObjectName(QStringLiteral("row"));
    row.setPartition(QStringLiteral("/dev/sdb1"));
    row.setCapability(QStringLiteral("20.0"));
    row.setUsecapability(QStringLiteral("5.5"));
    row.setRatio(QStringLiteral("0.3"));

    const Disk copy(row);
    QCOMPARE(copy.parent(), nullptr);
    QCOMPARE(copy.objectName(), QString());
    QCOMPARE(copy.partition(), row.partition());
    QCOMPARE(copy.capability(), row.capability());
    QCOMPARE(copy.usecapability(), row.usecapability());
    QCOMPARE(copy.ratio(), row.ratio());
    QCOMPARE(copy.availablecapability(), QStringLiteral("14.5"));

    Disk assigned;
    assigned.setObjectName(QStringLiteral("other"));
    assigned = row;
    QCOMPARE(assigned.objectName(), QStringLiteral("other"));
    QCOMPARE(assigned.parent(), nullptr);
    QCOMPARE(assigned.partition(), row.partition());
    QCOMPARE(assigned.availablecapability(), QStringLiteral("14.5"));
}

void TestHexmir::osText_data()
{
    QTest::addColumn<bool>("mirtane");
    QTest::addColumn<QByteArray>("productFile");
    QTest::addColumn<QString>("expected");
    QTest::newRow("product in its own case") << true
        << QByteArray("[commoninfo]\nproductname=Zarvik_Tesk\n") << "Zarvik_Brune";
    QTest::newRow("product in lower case") << true
        << QByteArray("[commoninfo]\nproductname=zarvik_tesk\n") << "Zarvik_Brune";
    QTest::newRow("other product") << true
        << QByteArray("[commoninfo]\nproductname=Corvelle\n") << "Mirtane";
    QTest::newRow("no product name") << true << QByteArray("[other]\nkey=1\n") << "Mirtane";
    QTest::newRow("no product file") << true << QByteArray() << "Mirtane";
}

void TestHexmir::osText()
{
    QFETCH(bool, mirtane);
    QFETCH(QByteArray, productFile);
    QTemporaryDir dir;
    const QString versionPath = dir.filePath(QStringLiteral("mirtane-version"));
    const QString productPath = dir.filePath(QStringLiteral("config.ini"));
    if (mirtane)
        writeFile(versionPath, QByteArray());
    if (!productFile.isEmpty())
        writeFile(productPath, productFile);
    QTEST(::osText(versionPath, productPath), "expected");
}

void TestHexmir::update_refreshesRowsAndAnnouncesOnce()
{
    FakeTools tools;
    tools.printFixture(QStringLiteral("lsblk"), QStringLiteral("lsblk/vm-debian12.txt"));
    tools.printFixture(QStringLiteral("df"), QStringLiteral("df/vm-debian12.txt"));

    Hexmir facade;
    QSignalSpy changed(&facade, &Hexmir::infoChanged);
    facade.update();
    QCOMPARE(changed.count(), 1);

    QQmlListProperty<Disk> disks = facade.disks();
    const int rows = disks.count(&disks);
    QVERIFY(rows > 0);
    QVERIFY(disks.at(&disks, 0) != nullptr);
    QVERIFY(disks.at(&disks, 0)->partition().startsWith(QLatin1String("/dev/")));
    QCOMPARE(disks.at(&disks, rows), nullptr);
    QCOMPARE(disks.at(&disks, -1), nullptr);

    facade.update();
    QCOMPARE(disks.count(&disks), rows);
    QVERIFY(QRegularExpression(QStringLiteral("^\\d+\\.\\d$")).match(facade.cpuFrequency()).hasMatch());
    QVERIFY(!facade.memoryTotal().isEmpty());
    QVERIFY(facade.os().contains(QLatin1String(" build ")) || facade.os() == QLatin1String("Mirtane"));
}

QTEST_GUILESS_MAIN(TestHexmir)
#include "test_hexmir.moc"
