#include "fake_tools.h"
#include "partition_probe.h"

#include <QtTest>

class TestPartitionProbe : public QObject
{
    Q_OBJECT

private slots:
    void getPartitionInfo_joinsLsblkAndDf_data();
    void getPartitionInfo_joinsLsblkAndDf();
};

void TestPartitionProbe::getPartitionInfo_joinsLsblkAndDf_data()
{
    QTest::addColumn<QString>("lsblk");
    QTest::addColumn<QString>("df");
    // One "device total used ratio" text per record, in df's order.
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("this machine")
        << "lsblk/vm-debian12.txt" << "df/vm-debian12.txt"
        << QStringList{"/dev/vda 256 16.1364 0.17"};
    // tmpfs, overlay and a removable stick give no record; a btrfs partition
    // with two mounted subvolumes gives two; 1 GiB exactly reads 1.
    QTest::newRow("x86 terminal")
        << "lsblk/x86-thin-client.txt" << "df/x86-thin-client.txt"
        << QStringList{"/dev/sda1 465.762 11.7738 0.23", "/dev/sda2 1 0.00511551 0.01",
                       "/dev/sda3 464.75 19.5801 0.05", "/dev/sda3 464.75 19.5801 0.05"};
    // The root file system appears in df as /dev/root, not as its partition.
    QTest::newRow("ARM terminal")
        << "lsblk/arm-rpi4.txt" << "df/arm-rpi4.txt"
        << QStringList{"/dev/mmcblk0p1 0.25 0.0485115 0.2"};
    // Qt reads "nan", "inf", "1e400" and "-5" as numbers; none is a used share.
    QTest::newRow("use figures that are no share")
        << "lsblk/x86-thin-client.txt" << "df/damaged-use-figures.txt"
        << QStringList{"/dev/sda1 465.762 11.7738 0", "/dev/sda2 1 0.00511551 0",
                       "/dev/sda3 464.75 19.5801 0", "/dev/sda3 464.75 19.5801 0"};
    // The size stays as lsblk gives it; the disk row makes no less than
    // nothing free of it.
    QTest::newRow("partition of size 0, used space above it")
        << "lsblk/x86-partition-size-zero.txt" << "df/x86-thin-client.txt"
        << QStringList{"/dev/sda1 0 11.7738 0.23", "/dev/sda2 1 0.00511551 0.01",
                       "/dev/sda3 464.75 19.5801 0.05", "/dev/sda3 464.75 19.5801 0.05"};
    QTest::newRow("lsblk prints nothing") << "" << "df/x86-thin-client.txt" << QStringList();
    QTest::newRow("df prints nothing") << "lsblk/x86-thin-client.txt" << "" << QStringList();
}

void TestPartitionProbe::getPartitionInfo_joinsLsblkAndDf()
{
    QFETCH(QString, lsblk);
    QFETCH(QString, df);
    QFETCH(QStringList, expected);
    FakeTools tools;
    for (const auto &tool : {qMakePair(QStringLiteral("lsblk"), lsblk), qMakePair(QStringLiteral("df"), df)}) {
        if (tool.second.isEmpty())
            tools.failing(tool.first);
        else
            tools.printFixture(tool.first, tool.second);
    }
    QSharedPointer<PartitionRecord> earlier(new PartitionRecord{"/dev/earlier", "1", "0", "0"});
    QList<QSharedPointer<PartitionRecord>> records{earlier};

    getPartitionInfo(records);

    QVERIFY2(!records.isEmpty() && records.first() == earlier, "the caller's list was cleared");
    QStringList found;
    for (int i = 1; i < records.size(); ++i) {
        const PartitionRecord &record = *records.at(i);
        found << QStringList{record.devicePath, record.totalGb, record.usedGb, record.usedRatio}
                     .join(QLatin1Char(' '));
    }
    QCOMPARE(found, expected);
}

QTEST_GUILESS_MAIN(TestPartitionProbe)
#include "test_partition_probe.moc"
