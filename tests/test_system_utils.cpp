#include "fake_tools.h"
#include "hang_limit.h"
#include "hostile_variants.h"
#include "test_files.h"
#include "log_capture.h"
#include "named_process.h"
#include "private_mounts.h"
#include "system_utils.h"
#include "system_utils_p.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <memory>
#include <vector>

namespace {

// A fake lsb_release answering -id with a recorded `lsb_release -id` of one
// machine, and -d with its description line.
QByteArray lsbReleaseOver(const QString &fixture)
{
    const QByteArray path = QFile::encodeName(fixturePath(fixture));
    return "case \"$1\" in\n"
           "-d) exec /bin/grep '^Description:' '" + path + "';;\n"
           "*) exec /bin/cat '" + path + "';;\n"
           "esac";
}


// The path of `name` in `dir`, a file holding `contents` unless that is null.
QString fileHolding(const QTemporaryDir &dir, const QString &name, const QByteArray &contents)
{
    const QString path = dir.filePath(name);
    if (!contents.isNull())
        writeFile(path, contents);
    return path;
}

// The path of `name` in `dir`: a file holding `contents` unless that is null,
// or a damaged file of the form `damaged` when that is not empty.
QString fileHolding(const QTemporaryDir &dir, const QString &name, const QByteArray &contents,
                    const QString &damaged)
{
    if (damaged.isEmpty())
        return fileHolding(dir, name, contents);
    const QString path = dir.filePath(name);
    placeDamagedFile(path, damaged);
    return path;
}

// `tool` prints the fixture, or exists and fails when there is none.
void fakePrintingOrFailing(FakeTools &tools, const QString &tool, const QString &fixture)
{
    if (fixture.isEmpty())
        tools.failing(tool);
    else
        tools.printFixture(tool, fixture);
}

} // namespace

class TestSystemUtils : public QObject
{
    Q_OBJECT

private slots:
    void freeMemory_readsColumnsOfFree_data();
    void freeMemory_readsColumnsOfFree();
    void reboot_runsShutdownRestartNow();
    void getProcessRssList_listsResidentSizes_data();
    void getProcessRssList_listsResidentSizes();
    void getProcessRssList_takesHostileNamesLiterally();
    void getProcessRssList_findsProcessNamedLikeAnOption();
    void osTests_followLsbReleaseWhoamiAndVersionFile_data();
    void osTests_followLsbReleaseWhoamiAndVersionFile();
    void isMirtane_logsIssueAndUserWithinTheBound();
    void getArch_returnsArchOutput_data();
    void getArch_returnsArchOutput();
    void getClientProductName_keepsKnownClientsOnly_data();
    void getClientProductName_keepsKnownClientsOnly();
    void getClientProductName_readsAgentConfigBesideApplication();
    void sudoPrefix_isEmptyOnDuvOnly_data();
    void sudoPrefix_isEmptyOnDuvOnly();
    void waitWithEvents_runsEventsForTheWholeTime();
    void waitWithEvents_neverReturnsEarly();
};

void TestSystemUtils::freeMemory_readsColumnsOfFree_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<quint32>("total");
    QTest::addColumn<quint32>("available");
    QTest::newRow("debian 12 vm") << "free/debian12-vm.txt" << 24682084u << 24311544u;
    QTest::newRow("free fails") << "" << 0u << 0u;
}

void TestSystemUtils::freeMemory_readsColumnsOfFree()
{
    QFETCH(QString, fixture);
    QFETCH(quint32, total);
    QFETCH(quint32, available);
    FakeTools tools;
    fakePrintingOrFailing(tools, QStringLiteral("free"), fixture);
    QCOMPARE(getFreeMemTotal(), total);
    QCOMPARE(getFreeMemAvailable(), available);
}

void TestSystemUtils::reboot_runsShutdownRestartNow()
{
    QTemporaryDir dir;
    const QByteArray record = QFile::encodeName(dir.filePath(QStringLiteral("shutdown-args")));
    FakeTools tools;
    tools.script(QStringLiteral("shutdown"), "echo \"$@\" > '" + record + "'");
    // Never let this test reach the real shutdown.
    QCOMPARE(QStandardPaths::findExecutable(QStringLiteral("shutdown")),
             QDir(tools.dir()).filePath(QStringLiteral("shutdown")));

    LogCapture log;
    reboot();

    QFile recorded(QString::fromLocal8Bit(record));
    QVERIFY(recorded.open(QIODevice::ReadOnly));
    QCOMPARE(recorded.readAll(), QByteArray("-r now\n"));
    QVERIFY(log.contains(QtInfoMsg, QStringLiteral("[ reboot ] Start reboot")));
}

void TestSystemUtils::getProcessRssList_listsResidentSizes_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QList<quint32>>("sizes");
    QTest::newRow("three processes") << "Corvelle" << QList<quint32>{1812, 1780, 1760};
    QTest::newRow("case ignored") << "CORVELLE" << QList<quint32>{1812, 1780, 1760};
    QTest::newRow("one process") << "Pelloran" << QList<quint32>{1732};
    QTest::newRow("no process") << "vdserver" << QList<quint32>{};
    QTest::newRow("name read as an option by grep") << "--version" << QList<quint32>{};
    // Not even the header's "RSS", which grep's empty pattern would let through.
    QTest::newRow("empty name") << "" << QList<quint32>{};
    QTest::newRow("name holding a line end") << "vdserver\nCorvelle" << QList<quint32>{};
    QTest::newRow("name ending in a line end") << "vdserver\n" << QList<quint32>{};
}

void TestSystemUtils::getProcessRssList_listsResidentSizes()
{
    QFETCH(QString, name);
    QFETCH(QList<quint32>, sizes);
    FakeTools tools;
    tools.printFixture(QStringLiteral("ps"), QStringLiteral("ps/aux-clients.txt"));
    QCOMPARE(getProcessRssList(name), sizes);
}

void TestSystemUtils::getProcessRssList_takesHostileNamesLiterally()
{
    QTemporaryDir dir;
    const QString marker = dir.filePath(QStringLiteral("pwned"));
    const QByteArray pattern = QFile::encodeName(dir.filePath(QStringLiteral("pattern")));
    FakeTools tools;
    tools.printFixture(QStringLiteral("ps"), QStringLiteral("ps/aux-clients.txt"));
    // The first grep of the pipeline records the pattern it was handed.
    tools.script(QStringLiteral("grep"),
                 "[ \"$1 $2\" = '-i -e' ] && printf '%s' \"$3\" > '" + pattern + "'\nexec /bin/grep \"$@\"");
    const QStringList hostile = {
        QStringLiteral("a'; touch %1; echo '").arg(marker),
        QStringLiteral("$(touch %1)").arg(marker),
        QStringLiteral("`touch %1`").arg(marker),
        QStringLiteral("x\" ; touch %1 ; \"").arg(marker),
    };
    for (const QString &name : hostile) {
        QCOMPARE(getProcessRssList(name), QList<quint32>{});
        QFile received(QString::fromLocal8Bit(pattern));
        QVERIFY(received.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromLocal8Bit(received.readAll()), name);
        QVERIFY2(!QFile::exists(marker), qPrintable(name));
    }
}

// A login shell's argv[0] begins with "-"; grep must take such a name as its
// pattern, not as options.
void TestSystemUtils::getProcessRssList_findsProcessNamedLikeAnOption()
{
    NamedProcess process(optionLikeProcessName());
    // Until it sleeps, the loader of sleep is still mapping pages: its size
    // would grow between the two readings.
    QVERIFY(process.isAsleep());
    const quint32 residentKb = process.residentKb();
    QVERIFY(residentKb > 0);
    QCOMPARE(getProcessRssList(optionLikeProcessName()), QList<quint32>{residentKb});
}

void TestSystemUtils::osTests_followLsbReleaseWhoamiAndVersionFile_data()
{
    QTest::addColumn<QString>("lsbRelease");
    QTest::addColumn<QString>("whoami");
    QTest::addColumn<bool>("versionFile");
    QTest::addColumn<bool>("uos");
    QTest::addColumn<bool>("mirtane");
    QTest::addColumn<QString>("osName");
    const QString debian = QStringLiteral("lsb_release/debian-12.txt");
    const QString ubuntu = QStringLiteral("lsb_release/ubuntu-18.04.txt");
    const QString root = QStringLiteral("whoami/root.txt");
    const QString mirtaneUser = QStringLiteral("whoami/mirtane.txt");
    QTest::newRow("debian, root") << debian << root << false << false << false
                                  << "Debian GNU/Linux 12 (bookworm)";
    QTest::newRow("plain ubuntu") << ubuntu << root << false << false << false << "Ubuntu 18.04.6 LTS";
    QTest::newRow("ubuntu, mirtane user") << ubuntu << mirtaneUser << false << false << true << "Mirtane";
    QTest::newRow("debian, mirtane user") << debian << mirtaneUser << false << false << false
                                          << "Debian GNU/Linux 12 (bookworm)";
    QTest::newRow("version file") << debian << root << true << false << true << "Mirtane";
    QTest::newRow("uos") << QStringLiteral("lsb_release/uos20.txt") << root << false << true << false
                         << "Uos 20";
    QTest::newRow("no tools") << "" << "" << false << false << false << "";
}

void TestSystemUtils::osTests_followLsbReleaseWhoamiAndVersionFile()
{
    QFETCH(QString, lsbRelease);
    QFETCH(QString, whoami);
    QFETCH(bool, versionFile);
    QFETCH(bool, uos);
    QFETCH(bool, mirtane);
    QFETCH(QString, osName);
    FakeTools tools;
    if (lsbRelease.isEmpty())
        tools.failing(QStringLiteral("lsb_release"));
    else
        tools.script(QStringLiteral("lsb_release"), lsbReleaseOver(lsbRelease));
    fakePrintingOrFailing(tools, QStringLiteral("whoami"), whoami);
    QTemporaryDir dir;
    const QString versionPath = fileHolding(dir, QStringLiteral("mirtane-version"),
                                            versionFile ? QByteArray("2.3.1\n") : QByteArray());

    QCOMPARE(isUos(), uos);
    LogCapture log;
    QCOMPARE(isMirtaneFor(versionPath), mirtane);
    QVERIFY(log.contains(QtInfoMsg, QStringLiteral("isMirtane osIssue =  ")));
    QCOMPARE(log.contains(QtDebugMsg, QStringLiteral("isMirtane 02 Current OS is Mirtane!")), mirtane);
    QCOMPARE(log.lines().size(), mirtane ? 2 : 1);
    QCOMPARE(getOsNameFor(versionPath), osName);
}

// The system's name and the user are the tools' to print: each is logged up to
// 8192 bytes, and the verdict still reads the whole of them.
void TestSystemUtils::isMirtane_logsIssueAndUserWithinTheBound()
{
    FakeTools tools;
    // 23 bytes of the distributor line and 20000 times x; 30000 times y, then
    // the user's name.
    tools.script(QStringLiteral("lsb_release"),
                 "exec awk 'BEGIN { print \"Distributor ID:\\tUbuntu\"; for (i = 0; i < 20000; i++)"
                 " printf \"x\" }'");
    tools.script(QStringLiteral("whoami"),
                 "exec awk 'BEGIN { for (i = 0; i < 30000; i++) printf \"y\"; print \"mirtane\" }'");
    QTemporaryDir dir;
    LogCapture log;

    QVERIFY(isMirtaneFor(dir.filePath(QStringLiteral("mirtane-version"))));
    const QString expected = QStringLiteral("isMirtane osIssue =  \"Distributor ID:\\tUbuntu\\n")
        + QString(8169, QLatin1Char('x')) + QStringLiteral(" [11831 bytes left out]\" , whoami =  \"")
        + QString(8192, QLatin1Char('y')) + QStringLiteral(" [21815 bytes left out]\"");
    QCOMPARE(log.lines(QtInfoMsg).filter(QStringLiteral("osIssue")), QStringList{expected});
}

void TestSystemUtils::getArch_returnsArchOutput_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("arch");
    QTest::newRow("x86-64") << "arch/debian12-vm.txt" << "x86_64";
    QTest::newRow("arm64") << "arch/arm64-terminal.txt" << "aarch64";
    QTest::newRow("arch fails") << "" << "";
}

void TestSystemUtils::getArch_returnsArchOutput()
{
    QFETCH(QString, fixture);
    QFETCH(QString, arch);
    FakeTools tools;
    fakePrintingOrFailing(tools, QStringLiteral("arch"), fixture);
    QCOMPARE(getArch(), arch);
}

void TestSystemUtils::getClientProductName_keepsKnownClientsOnly_data()
{
    QTest::addColumn<QByteArray>("config");
    QTest::addColumn<QString>("damaged"); // the form of a damaged file, or none
    QTest::addColumn<QString>("productName");
    QTest::addColumn<QString>("logged"); // the name as the log line shows it; null: not checked
    const QString plain;
    QTest::newRow("corvelle, lower case") << QByteArray("[commoninfo]\nproductname=corvelle\n")
                                          << plain << "corvelle" << "corvelle";
    QTest::newRow("Corvelle") << QByteArray("[commoninfo]\nproductname=Corvelle\nversion=6.2\n")
                              << plain << "Corvelle" << "Corvelle";
    QTest::newRow("zarvik tesk, any case") << QByteArray("[commoninfo]\nproductname=ZARVIK_tesk\n")
                                           << plain << "ZARVIK_tesk" << "ZARVIK_tesk";
    QTest::newRow("other product") << QByteArray("[commoninfo]\nproductname=Pelloran\n") << plain
                                   << "Haldor" << "Pelloran";
    QTest::newRow("empty name") << QByteArray("[commoninfo]\nproductname=\n") << plain << "Haldor"
                                << "";
    QTest::newRow("other group") << QByteArray("[general]\nproductname=Corvelle\n") << plain
                                 << "Haldor" << "";
    // The file is read without a codec: its bytes are Latin-1 characters, so
    // a Kelvin sign in UTF-8 is no "k", which in UTF-8 it would fold to.
    QTest::newRow("Kelvin sign in UTF-8")
            << QByteArray("[commoninfo]\nproductname=Zarvi\xe2\x84\xaa_Tesk\n") << plain << "Haldor"
            << QString();
    QTest::newRow("no file") << QByteArray() << plain << "Haldor" << "";
    QTest::newRow("name beyond what is logged")
        << "[commoninfo]\nproductname=" + QByteArray(20000, 'z') + "\n" << plain << "Haldor"
        << QString(8192, QLatin1Char('z')) + " [11808 bytes left out]";
    // Qt's variant loader recurses once a level and overflows the stack.
    const QByteArray deepList = nestedListVariant(40000);
    QTest::newRow("deep list as the name")
            << "[commoninfo]\nproductname=" + deepList + '\n' << plain << "Haldor" << "";
    QTest::newRow("deep list beside the name")
            << "[commoninfo]\nlogo=" + deepList + "\nproductname=Corvelle\n" << plain << "Corvelle"
            << "Corvelle";
    QTest::newRow("FIFO") << QByteArray() << "fifo" << "Haldor" << "";
    QTest::newRow("link to /dev/zero") << QByteArray() << "device" << "Haldor" << "";
    QTest::newRow("sparse file of 1 GiB") << QByteArray() << "sparse" << "Haldor" << "";
}

void TestSystemUtils::getClientProductName_keepsKnownClientsOnly()
{
    QFETCH(QByteArray, config);
    QFETCH(QString, damaged);
    QFETCH(QString, productName);
    QFETCH(QString, logged);
    QTemporaryDir dir;
    const QString path = fileHolding(dir, QStringLiteral("config.ini"), config, damaged);
    LogCapture log;
    QCOMPARE(withinHangLimit("getClientProductName", [&] { return getClientProductNameFor(path); }),
             productName);
    if (!logged.isNull()) {
        QCOMPARE(log.lines(QtDebugMsg).filter(QStringLiteral("product name is")),
                 QStringList{QStringLiteral("[ getClientProductName ] product name is  \"%1\"").arg(logged)});
    }
}

// The agent's folder is written into a view of the build tree that this
// process alone has: a run stopped halfway leaves nothing behind, and what
// another run left there, or puts there meanwhile, is neither read nor removed.
void TestSystemUtils::getClientProductName_readsAgentConfigBesideApplication()
{
    if (!PrivateMounts::available())
        QSKIP("needs root: the agent's folder in a private view of the build tree");
    const QString buildTree = QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/.."));
    PrivateMounts mounts;
    QVERIFY2(mounts.makeWritable(buildTree), qPrintable(mounts.error()));
    QDir agentDir(buildTree + QStringLiteral("/Quillet"));
    QVERIFY(agentDir.removeRecursively());
    writeFile(agentDir.filePath(QStringLiteral("config.ini")), "[commoninfo]\nproductname=Corvelle\n");
    QCOMPARE(getClientProductName(), QStringLiteral("Corvelle"));
}

void TestSystemUtils::sudoPrefix_isEmptyOnDuvOnly_data()
{
    QTest::addColumn<QByteArray>("osType");
    QTest::addColumn<QString>("damaged"); // the form of a damaged file, or none
    QTest::addColumn<QString>("prefix");
    const QString plain;
    QTest::newRow("DUV with fields") << QByteArray("DUV\t2.1.0\tx86_64\n") << plain << "";
    QTest::newRow("DUV alone, blanks around") << QByteArray("  DUV \n") << plain << "";
    QTest::newRow("DUV without a line end") << QByteArray("DUV") << plain << "";
    QTest::newRow("DUV, line end of a DOS file") << QByteArray("DUV\r\nTC\n") << plain << "";
    QTest::newRow("lower case duv") << QByteArray("duv\t2.1.0\n") << plain << "sudo ";
    QTest::newRow("DUV not first") << QByteArray("TC\tDUV\n") << plain << "sudo ";
    QTest::newRow("DUV on second line") << QByteArray("TC\nDUV\n") << plain << "sudo ";
    QTest::newRow("empty file") << QByteArray("") << plain << "sudo ";
    QTest::newRow("no file") << QByteArray() << plain << "sudo ";
    QTest::newRow("FIFO") << QByteArray() << "fifo" << "sudo ";
    QTest::newRow("link to /dev/zero") << QByteArray() << "device" << "sudo ";
    QTest::newRow("directory") << QByteArray() << "directory" << "sudo ";
}

void TestSystemUtils::sudoPrefix_isEmptyOnDuvOnly()
{
    QFETCH(QByteArray, osType);
    QFETCH(QString, damaged);
    QFETCH(QString, prefix);
    QTemporaryDir dir;
    const QString path = fileHolding(dir, QStringLiteral("os-type"), osType, damaged);
    QCOMPARE(withinHangLimit("sudoPrefix", [&] { return sudoPrefixFor(path); }), prefix);
}

void TestSystemUtils::waitWithEvents_runsEventsForTheWholeTime()
{
    // No time asked for: well short of the second that the shortest wait for
    // any time takes, however long a busy machine holds the thread up.
    QElapsedTimer timer;
    timer.start();
    waitWithEvents(0);
    QVERIFY2(timer.elapsed() < 1000, qPrintable(QStringLiteral("%1 ms").arg(timer.elapsed())));

    bool delivered = false;
    QTimer::singleShot(200, this, [&delivered] { delivered = true; });
    timer.restart();
    waitWithEvents(1);
    QVERIFY(timer.elapsed() >= 1000);
    QVERIFY(delivered);
}

void TestSystemUtils::waitWithEvents_neverReturnsEarly()
{
    // From two seconds on Qt picks coarse timers by default, which round the
    // wait to a grid that depends on the moment it begins, up to 5 % early.
    // Waits begun at ten moments spread over 270 ms meet that rounding.
    std::vector<qint64> elapsed(10, 0);
    std::vector<std::unique_ptr<QThread>> threads;
    for (std::size_t i = 0; i < elapsed.size(); ++i) {
        threads.emplace_back(QThread::create([&elapsed, i] {
            QThread::msleep(30 * i);
            QElapsedTimer timer;
            timer.start();
            waitWithEvents(2);
            elapsed[i] = timer.elapsed();
        }));
        threads.back()->start();
    }
    for (const std::unique_ptr<QThread> &thread : threads)
        QVERIFY(thread->wait(10000));
    for (qint64 ms : elapsed)
        QVERIFY2(ms >= 2000, qPrintable(QStringLiteral("returned after %1 ms").arg(ms)));
}

QTEST_GUILESS_MAIN(TestSystemUtils)
#include "test_system_utils.moc"
