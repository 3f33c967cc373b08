/*
 * Qt test suite that checks the Hexmir facade and its helpers: how numbers and system names become
 * texts, how long outside texts are cut before they reach the window, how disk rows derive their
 * figures and copy, and how the system name is chosen from product, version and release files.
 * initTestCase points HOME at a temporary directory and installs fake tools that print recorded
 * fixtures, so every later facade reads the same terminal. Each `_data` slot feeds rows to the
 * slot of the same name. Tests that bind fixtures over system files need root and skip without it.
 */
#include "disk.h"
#include "fake_tools.h"
#include "hang_limit.h"
#include "hexmir.h"
#include "hexmir_p.h"
#include "hostile_variants.h"
#include "log_capture.h"
#include "os_info.h"
#include "partition_probe.h"
#include "private_mounts.h"
#include "server_info.h"
#include "test_files.h"

#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

// QtTest runs these private slots in declaration order, so initTestCase's environment and fakes
// are in place before any test builds a facade.
class TestHexmir : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void numberTexts_data();
    void numberTexts();
    void outsideTexts_reachTheWindowCut_data();
    void outsideTexts_reachTheWindowCut();
    void diskRows_data();
    void diskRows();
    void diskRowCopyAndAssignmentKeepTextsOnly();
    void osText_data();
    void osText();
    void update_refreshesRowsAndAnnouncesOnce();
    void readTexts_showTheTerminalsFiles();

private:
    // Temporary HOME for the whole run; the address and port rows of outsideTexts each write the
    // same settings path under it.
    QTemporaryDir m_home;
    // Kept as a member so the fakes set up in initTestCase last for every test.
    FakeTools m_tools;
};

void TestHexmir::initTestCase()
{
    // ServerInfo reads the desktop client's settings under the documents
    // location; an empty HOME keeps the real user's files out of the test.
    qputenv("HOME", QFile::encodeName(m_home.path()));
    // Without XDG_CONFIG_HOME, XDG lookups fall back on the temporary HOME.
    qunsetenv("XDG_CONFIG_HOME");

    // The recorded terminal every facade of this suite sees, installed before
    // the first one: the memory total is measured once per process.
    m_tools.printFixture(QStringLiteral("lsb_release"), QStringLiteral("lsb_release/debian-12.txt"));
    m_tools.passThrough(QStringLiteral("sudo"));
    // dmidecode answers the memory probe's "-t memory" and the CPU-frequency
    // probe's "-t 4", each with its own table.
    const auto printing = [](const char *fixture) {
        // Builds one shell case arm that execs cat on the quoted fixture path; `;;` ends the arm.
        return "exec /bin/cat '" + QFile::encodeName(fixturePath(QLatin1String(fixture))) + "';;\n";
    };
    // The script branches on $2, the argument after `-t`: `dmidecode -t 4` prints the processor
    // table, and any other argument falls through to exit 1.
    m_tools.script(QStringLiteral("dmidecode"),
                   "case \"$2\" in\n"
                   "memory) " + printing("dmidecode/memory-two-modules.txt")
                       + "4) " + printing("dmidecode/processor-x86-thin-client.txt")
                       + "esac\nexit 1");
    m_tools.printFixture(QStringLiteral("lscpu"), QStringLiteral("lscpu/x86-thin-client.txt"));
    // The memory probes read the kernel's figures with `cat /proc/meminfo`.
    m_tools.printFixture(QStringLiteral("cat"), QStringLiteral("meminfo/vm-debian12.txt"));
    // lsblk and df together yield the single vda row that compareVdaRow checks.
    m_tools.printFixture(QStringLiteral("lsblk"), QStringLiteral("lsblk/vm-debian12.txt"));
    m_tools.printFixture(QStringLiteral("df"), QStringLiteral("df/vm-debian12.txt"));
}

void TestHexmir::numberTexts_data()
{
    // Both columns are texts: the formatting runs in the data slot, so a mismatch prints both
    // strings.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    // Memory keeps two significant digits: 15.6 gives "16", 7.8 stays "7.8", and 125.8 needs three
    // integer digits, so it switches to exponent form "1.3e+02".
    QTest::newRow("memory rounds to two digits") << memoryText(15.6) << "16";
    QTest::newRow("memory below ten") << memoryText(7.8) << "7.8";
    QTest::newRow("memory from 100 GB up") << memoryText(125.8) << "1.3e+02";
    QTest::newRow("no memory") << memoryText(0) << "0";
    QTest::newRow("available ratio") << memoryText(0.4567) << "0.46";
    // Frequency in Hz is shown as GHz with one decimal: 2400000000 gives 2.4, and 2.249999999
    // rounds down to 2.2.
    QTest::newRow("2.4 GHz") << frequencyText(2400000000ULL) << "2.4";
    QTest::newRow("no frequency") << frequencyText(0) << "0.0";
    QTest::newRow("just under 2.3 GHz") << frequencyText(2249999999ULL) << "2.2";
    // ~0ULL held as a float loses its low digits, so it divides to 18446743552.0 rather than the
    // exact 64-bit maximum.
    QTest::newRow("largest figure, in single precision") << frequencyText(~0ULL) << "18446743552.0";
    // The text is the name, then major.minor.patch, then "build" and the build number; the %2 row
    // shows the name is not used as an argument template.
    QTest::newRow("system from its release record")
        << osInfoText(OsInfo{"example", "Example OS 2.1", 2, 1, 0, 5}) << "Example OS 2.1 2.1.0 build 5";
    QTest::newRow("system name holding a place marker")
        << osInfoText(OsInfo{"odd", "Odd %2 OS", 1, 2, 3, 4}) << "Odd %2 OS 1.2.3 build 4";
    // An empty OsInfo leaves the name blank, so the text starts with a space.
    QTest::newRow("no release information") << osInfoText(OsInfo()) << " 0.0.0 build 0";
}

void TestHexmir::numberTexts()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(text, expected);
}

void TestHexmir::outsideTexts_reachTheWindowCut_data()
{
    // Which text: "release name", "partition name", "address" or "port".
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("text");
    // The text as the window gets it.
    QTest::addColumn<QString>("shown");

    // As long as the settings file's bound leaves room for.
    const QString nearlyMebibyte((1 << 20) - 256, QLatin1Char('x'));
    // The cut is 4096 characters, so a text of exactly that length passes whole.
    const QString fourKiB(4096, QLatin1Char('x'));
    // A character beyond the first plane, whose two halves stand on either
    // side of the cut.
    const QString astral = QString(4095, QLatin1Char('x')) + QStringLiteral("\U0001F5A5")
                           + QString(100, QLatin1Char('y'));
    // Each source gets the same four rows, named with its source as the prefix.
    for (const char *source : {"release name", "partition name", "address", "port"}) {
        QTest::addRow("%s, usual", source) << source << "Example-1.2_\u00e9" << "Example-1.2_\u00e9";
        QTest::addRow("%s, nearly 1 MiB", source) << source << nearlyMebibyte << fourKiB;
        QTest::addRow("%s, 4 KiB", source) << source << fourKiB << fourKiB;
        // The pair occupies positions 4095 and 4096, so cutting at 4096 would split it; the whole
        // character is dropped, leaving 4095 characters.
        QTest::addRow("%s, cut inside a pair", source)
                << source << astral << QString(4095, QLatin1Char('x'));
    }
}

// However long a text the files and tools give, the window gets no more than
// a few KiB of it.
void TestHexmir::outsideTexts_reachTheWindowCut()
{
    QFETCH(QString, source);
    QFETCH(QString, text);
    QFETCH(QString, shown);
    // Routes the text to the reader of its source.
    if (source == QLatin1String("release name")) {
        QCOMPARE(osInfoText(OsInfo{"example", text.toStdString(), 1, 2, 3, 4}),
                 shown + QStringLiteral(" 1.2.3 build 4"));
    } else if (source == QLatin1String("partition name")) {
        PartitionRecord record;
        record.devicePath = text;
        Disk row;
        fillDiskRow(row, record);
        QCOMPARE(row.partition(), shown);
    } else {
        // The address names no server entry, so no port is read; the port
        // is that of the entry of the address 10.0.0.5.
        const bool address = source == QLatin1String("address");
        writeFile(m_home.filePath(QStringLiteral("Documents/Corvelle/settings.ini")),
                  address ? "[SERVERINFO]\nCURSERVERIP=" + text.toUtf8() + "\n"
                          : "[SERVERINFO]\nCURSERVERIP=10.0.0.5\nSERVERS\\size=1\n"
                            "SERVERS\\1\\SERVERIP=10.0.0.5\nSERVERS\\1\\SERVERPORT="
                                    + text.toUtf8() + "\n");
        ServerInfo info;
        info.readConfig();
        QCOMPARE(address ? info.ip() : info.port(), shown);
        // The other field is unaffected: the address row has no port, and the port row keeps ip
        // 10.0.0.5.
        QCOMPARE(address ? info.port() : info.ip(), address ? QString() : QStringLiteral("10.0.0.5"));
    }
}

void TestHexmir::diskRows_data()
{
    // The first three columns are raw record texts; the rest are the expected one-decimal texts of
    // the row.
    QTest::addColumn<QString>("totalGb");
    QTest::addColumn<QString>("usedGb");
    QTest::addColumn<QString>("usedRatio");
    QTest::addColumn<QString>("capability");
    QTest::addColumn<QString>("usecapability");
    QTest::addColumn<QString>("ratio");
    QTest::addColumn<QString>("available");
    // 465.76 shows as 465.8 and 12.3456 as 12.3, so the free space is 465.8 - 12.3 = 453.5.
    QTest::newRow("typical") << "465.76" << "12.3456" << "0.23"
                             << "465.8" << "12.3" << "0.2" << "453.5";
    // Free space is taken from the rounded texts: 10.1 - 5.0 = 5.1, whereas the raw 10.06 - 5.04
    // would give 5.0.
    QTest::newRow("free size from the rounded texts") << "10.06" << "5.04" << "0.5"
                                                      << "10.1" << "5.0" << "0.5" << "5.1";
    // Nothing is free of a partition whose used space is above its size.
    QTest::newRow("used above total") << "1" << "1.5" << "1.5"
                                      << "1.0" << "1.5" << "1.5" << "0.0";
    // With size 0 the used 11.8 and the ratio 0.2 still come from their own texts, and free space
    // stays at 0.0.
    QTest::newRow("size 0, used above it") << "0" << "11.7738" << "0.23"
                                           << "0.0" << "11.8" << "0.2" << "0.0";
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
    // QTEST compares against the named column of the current row.
    QTEST(row.capability(), "capability");
    QTEST(row.usecapability(), "usecapability");
    QTEST(row.ratio(), "ratio");
    QTEST(row.availablecapability(), "available");
}

// Copying and assignment carry over the four texts only, not the QObject parent or object name.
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
    // Never set directly, the free text is derived in the copy: 20.0 - 5.5 = 14.5.
    QCOMPARE(copy.availablecapability(), QStringLiteral("14.5"));

    Disk assigned;
    assigned.setObjectName(QStringLiteral("other"));
    assigned = row;
    // Assignment keeps the target's own object name.
    QCOMPARE(assigned.objectName(), QStringLiteral("other"));
    QCOMPARE(assigned.parent(), nullptr);
    QCOMPARE(assigned.partition(), row.partition());
    QCOMPARE(assigned.availablecapability(), QStringLiteral("14.5"));
}

void TestHexmir::osText_data()
{
    // mirtane says whether the version file exists, marking the terminal's own system.
    QTest::addColumn<bool>("mirtane");
    QTest::addColumn<QByteArray>("productFile");
    QTest::addColumn<QString>("damaged"); // the form of a damaged product file, or none
    QTest::addColumn<QString>("osRelease"); // a fixture put at /etc/os-release, or none
    QTest::addColumn<QString>("expected");
    // The product name as the log line shows it, on the terminal's own system.
    QTest::addColumn<QString>("logged");
    const QByteArray zarvikTesk("[commoninfo]\nproductname=Zarvik_Tesk\n");
    const QString plain;
    // Zarvik_Tesk in either case gives Zarvik_Brune; any other or missing product name gives
    // Mirtane.
    QTest::newRow("product in its own case") << true << zarvikTesk << plain << "" << "Zarvik_Brune"
                                             << "Zarvik_Tesk";
    QTest::newRow("product in lower case") << true
        << QByteArray("[commoninfo]\nproductname=zarvik_tesk\n") << plain << "" << "Zarvik_Brune"
        << "zarvik_tesk";
    QTest::newRow("other product") << true
        << QByteArray("[commoninfo]\nproductname=Corvelle\n") << plain << "" << "Mirtane"
        << "Corvelle";
    QTest::newRow("no product name") << true << QByteArray("[other]\nkey=1\n") << plain << ""
                                     << "Mirtane" << "";
    QTest::newRow("no product file") << true << QByteArray() << plain << "" << "Mirtane" << "";
    // Off the terminal system the release file decides, and no product name is logged.
    QTest::newRow("other system: its release file, not the product file") << false << zarvikTesk
        << plain << "os-release/ubuntu-18.04.txt" << "Ubuntu 18.04.6 LTS 18.4.0 build 0" << "";
    // The log keeps 8192 characters and counts the rest: 20000 - 8192 = 11808.
    QTest::newRow("product name beyond what is logged") << true
        << "[commoninfo]\nproductname=" + QByteArray(20000, 'z') + "\n" << plain << "" << "Mirtane"
        << QString(8192, QLatin1Char('z')) + " [11808 bytes left out]";
    // Qt's variant loader recurses once a level and overflows the stack.
    const QByteArray deepList = nestedListVariant(40000);
    QTest::newRow("deep list as the product name") << true
        << "[commoninfo]\nproductname=" + deepList + '\n' << plain << "" << "Mirtane" << "";
    // The deep list under another key must not keep the product name beside it from being read.
    QTest::newRow("deep list beside the product name") << true
        << "[commoninfo]\nlogo=" + deepList + "\nproductname=Zarvik_Tesk\n" << plain << ""
        << "Zarvik_Brune" << "Zarvik_Tesk";
    // A FIFO and a link to /dev/zero could block or never end a read; withinHangLimit lets such a
    // row fail instead of hanging.
    QTest::newRow("product file is a FIFO") << true << QByteArray() << "fifo" << "" << "Mirtane"
                                            << "";
    QTest::newRow("product file is a link to /dev/zero") << true << QByteArray() << "device" << ""
                                                        << "Mirtane" << "";
}

void TestHexmir::osText()
{
    QFETCH(bool, mirtane);
    QFETCH(QByteArray, productFile);
    QFETCH(QString, damaged);
    QFETCH(QString, osRelease);
    QFETCH(QString, logged);
    // Declared outside the branch so the bind lasts for the whole test.
    PrivateMounts mounts;
    if (!osRelease.isEmpty()) {
        if (!PrivateMounts::available())
            QSKIP("needs root: a release file mounted at /etc/os-release");
        QVERIFY2(mounts.bindFixture(osRelease, QStringLiteral("/etc/os-release")),
                 qPrintable(mounts.error()));
    }
    QTemporaryDir dir;
    const QString versionPath = dir.filePath(QStringLiteral("mirtane-version"));
    const QString productPath = dir.filePath(QStringLiteral("config.ini"));
    // An empty file suffices: the rows vary only whether it exists.
    if (mirtane)
        writeFile(versionPath, QByteArray());
    if (!productFile.isEmpty())
        writeFile(productPath, productFile);
    // Runs after writeFile, so the damaged form takes the product file's place.
    if (!damaged.isEmpty())
        placeDamagedFile(productPath, damaged);
    LogCapture log;
    // `::` is needed because the slot osText hides the free function of the same name.
    QTEST(withinHangLimit("osText", [&] { return ::osText(versionPath, productPath); }), "expected");
    // On the terminal's system exactly one debug line names the product, quoted after two spaces;
    // elsewhere none does.
    QCOMPARE(log.lines(QtDebugMsg).filter(QStringLiteral("product name is")),
             mirtane ? QStringList{QStringLiteral("product name is  \"%1\"").arg(logged)}
                     : QStringList());
}

namespace {

// The one mounted, non-removable partition of the recorded lsblk and df: vda,
// 274877906944 bytes (256 GB), 16920284 of 264212084 kB used (17 %).
void compareVdaRow(const Disk *row)
{
    // QVERIFY returns only from this helper, so the caller goes on after a failure.
    QVERIFY(row != nullptr);
    QCOMPARE(row->partition(), QStringLiteral("/dev/vda"));
    // 274877906944 bytes divided by 1024 three times gives 256.0.
    QCOMPARE(row->capability(), QStringLiteral("256.0"));
    // 16920284 kB divided by 1024 twice is 16.14, shown as 16.1.
    QCOMPARE(row->usecapability(), QStringLiteral("16.1"));
    QCOMPARE(row->ratio(), QStringLiteral("0.2"));
    // 256.0 - 16.1 = 239.9.
    QCOMPARE(row->availablecapability(), QStringLiteral("239.9"));
}

} // namespace

void TestHexmir::update_refreshesRowsAndAnnouncesOnce()
{
    // Built after initTestCase, so update reads the faked lsblk, df, dmidecode and meminfo.
    Hexmir facade;
    QSignalSpy changed(&facade, &Hexmir::infoChanged);
    facade.update();
    // One update announces once.
    QCOMPARE(changed.count(), 1);

    QQmlListProperty<Disk> disks = facade.disks();
    QCOMPARE(disks.count(&disks), 1);
    compareVdaRow(disks.at(&disks, 0));
    // Indexes past either end give null rather than a row.
    QCOMPARE(disks.at(&disks, 1), nullptr);
    QCOMPARE(disks.at(&disks, -1), nullptr);

    // A second update replaces the rows instead of appending: the count stays 1.
    facade.update();
    QCOMPARE(disks.count(&disks), 1);
    compareVdaRow(disks.at(&disks, 0));
    // Modules of 8 GB and 512 MB.
    QCOMPARE(facade.memoryTotal(), QStringLiteral("8.5"));
    // 24320572 of 24682084 kB available.
    QCOMPARE(facade.memoryRatio(), QStringLiteral("0.99"));
}

void TestHexmir::readTexts_showTheTerminalsFiles()
{
    if (!PrivateMounts::available())
        QSKIP("needs root: the terminal's cpuinfo and release file mounted over the real ones");
    // A real terminal system would switch os() to the product-file path, defeating the bound
    // release file.
    QVERIFY2(!QFileInfo::exists(QStringLiteral("/etc/mirtane-version")),
             "this machine runs the terminal operating system");
    PrivateMounts mounts;
    QVERIFY2(mounts.bindFixture(QStringLiteral("cpuinfo/x86-thin-client.txt"),
                                QStringLiteral("/proc/cpuinfo")),
             qPrintable(mounts.error()));
    QVERIFY2(mounts.bindFixture(QStringLiteral("os-release/ubuntu-18.04.txt"),
                                QStringLiteral("/etc/os-release")),
             qPrintable(mounts.error()));

    // Built after the mounts, so its reads see the fixtures.
    const Hexmir facade;
    // The kernel's last cpu MHz is 2400.000, the firmware's Max Speed 3800 MHz,
    // lscpu's CPU max MHz 3900.0000.
    QCOMPARE(facade.cpuFrequency(), QStringLiteral("3.9"));
    // Version 18.04.6 becomes 18.4.0, with build 0.
    QCOMPARE(facade.os(), QStringLiteral("Ubuntu 18.04.6 LTS 18.4.0 build 0"));
}

// Runs the suite under a QCoreApplication; the moc include supplies the meta-object code for the
// Q_OBJECT class defined in this file.
QTEST_GUILESS_MAIN(TestHexmir)
#include "test_hexmir.moc"
