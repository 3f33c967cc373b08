/*
 * Tests how ServerInfo reads the client's settings file and decides whether its current server is
 * available. Some cases build a ServerInfo in this process, call readConfig, update or query, and
 * inspect ip, port, the worker reached through serverInfoWorker, available() and the captured log.
 * Cases that read damaged, huge or swapped files run a separate probe program instead. It prints
 * one tab-separated line per read, so a hang or crash shows as a probe fault rather than stopping
 * the suite. main points HOME at a temporary directory, and cleanup removes the settings file
 * after each row, so every case starts without one.
 */
#include "folder_list_cases.h"
#include "grpc_test_server.h"
#include "hostile_variants.h"
#include "log_capture.h"
#include "path_exchanger.h"
#include "probe_run.h"
#include "server_info.h"
#include "server_info_p.h"
#include "silent_peer.h"
#include "test_certificate.h"
#include "test_files.h"
#include "tolvane_worker.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <memory>

namespace {

// The warning readConfig logs when the settings name no current server address; cases look for it
// by this exact text.
const QString serverIpMissing = QStringLiteral("current server ip empty");
// How long a case waits for the worker's answer, which comes within the
// query's 1.5 s deadline: long enough for a loaded machine, short of a hang.
constexpr int answerLimitMs = 10000;
// Cases match this only as a prefix. What follows it is the failure's reason, such as a TLS
// failure or the server's own message.
const QString queryFailed = QStringLiteral("\"check server available failed : ");

// Sits under the temporary HOME set in main, so no real user folder is touched.
QString documentsDir()
{
    return QDir::homePath() + QStringLiteral("/Documents");
}

// The default place readConfig is expected to search when the desktop folder list names no other
// documents folder.
QString settingsPath()
{
    return documentsDir() + QStringLiteral("/Corvelle/settings.ini");
}

// Lies beside the test binary rather than under HOME, so cleanupTestCase removes it explicitly.
QString certificatePath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/config/grpcserver.pem");
}

// The desktop folder list Qt consults for the documents location; main unsets XDG_CONFIG_HOME so
// that this HOME-relative path is the one used.
QString userDirsPath()
{
    return QDir::homePath() + QStringLiteral("/.config/user-dirs.dirs");
}

// A line of the probe: what one read found.
QString probeLine(const QString &ip, const QString &port, bool worker, bool warning)
{
    return ip + '\t' + port + '\t' + (worker ? "worker" : "no worker") + '\t'
            + (warning ? "warning" : "no warning");
}

// Reads the settings `reads` times in a probe: HOME is this suite's.
ProbeRun readInProbe(int reads = 1)
{
    // The count is the probe's only argument. Passing the system environment hands it the
    // temporary HOME and the unset XDG_CONFIG_HOME that main set up.
    return runProbe(QCoreApplication::applicationDirPath() + QStringLiteral("/test_server_info_probe"),
                    {QString::number(reads)}, QProcessEnvironment::systemEnvironment());
}

// The settings file as the desktop client writes it; a null text removes it.
void writeSettings(const QByteArray &ini)
{
    // Null and empty differ here: QByteArray() removes the file, while QByteArray("") writes an
    // empty file, as the "empty file" row needs.
    if (ini.isNull())
        QFile::remove(settingsPath());
    else
        writeFile(settingsPath(), ini);
}

// One current server and one entry for it.
QByteArray serverSettings(const QByteArray &ip, quint16 port)
{
    return "[SERVERINFO]\nCURSERVERIP=" + ip + "\nSERVERS\\size=1\nSERVERS\\1\\SERVERIP=" + ip
            + "\nSERVERS\\1\\SERVERPORT=" + QByteArray::number(port) + '\n';
}

// Fills `ini` with `line` up to the largest file read, and ends it with
// `tail`; every "N" in the line is the line's number.
QByteArray filledToTheLimit(QByteArray ini, const QByteArray &line, const QByteArray &tail = {})
{
    // Stops only through the size check, so `line` must be non-empty or the loop would never end.
    for (int n = 0;; ++n) {
        // Copies before replacing, because QByteArray::replace changes its object and `line` must
        // stay a template. Numbering makes the keys differ, e.g. "kN=\n" gives "k0=\n", "k1=\n",
        // and so on.
        const QByteArray numbered = QByteArray(line).replace("N", QByteArray::number(n));
        // Counts the tail, so the result never exceeds 1 << 20 = 1048576 bytes. It falls short of
        // that by less than one numbered line.
        if (ini.size() + numbered.size() + tail.size() > 1 << 20)
            return ini + tail;
        ini += numbered;
    }
}

// Puts the ports of the first and the second server for FIRST and SECOND.
QByteArray withPorts(QByteArray ini, quint16 first, quint16 second)
{
    // Replaces every occurrence, so a template may name either port more than once; only the
    // update_verdictBelongsToTheShownServer rows use it.
    return ini.replace("FIRST", QByteArray::number(first))
            .replace("SECOND", QByteArray::number(second));
}

} // namespace

// QtTest runs these slots in declaration order, after feeding each data-driven case the rows of
// its _data slot; cleanup runs after every row.
class TestServerInfo : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void readConfig_findsPortOfCurrentServer_data();
    void readConfig_findsPortOfCurrentServer();
    void readConfig_damagedFileCountsAsMissing_data();
    void readConfig_damagedFileCountsAsMissing();
    void readConfig_undecodableValueReadsAsEmpty_data();
    void readConfig_undecodableValueReadsAsEmpty();
    void readConfig_largestFilesReadInLinearCost_data();
    void readConfig_largestFilesReadInLinearCost();
    void readConfig_fileExchangedWithFifoNeverBlocks();
    void readConfig_findsSettingsInTheDocumentsFolder_data();
    void readConfig_findsSettingsInTheDocumentsFolder();
    void readConfig_folderListExchangedWithFifoNeverBlocks();
    void readConfig_replacesWorkerOnlyForNewAddressOrPort();
    void update_availableFollowsTheAnswers();
    void result_hugeServerMessageIsLoggedCut();
    void update_verdictBelongsToTheShownServer_data();
    void update_verdictBelongsToTheShownServer();
    void update_certificateMismatchIsUnavailable();
    void delete_whileWorkerQueries();

private:
    // Written as the certificate the client trusts, and also served by every GrpcTestServer, so
    // queries to those servers can succeed.
    TestCertificate m_trusted;
    // Names the same loopback address as m_trusted but is an independent certificate. Writing it
    // in place of the trusted one leaves only the trust check to fail.
    TestCertificate m_unrelated;
};

void TestServerInfo::initTestCase()
{
    m_trusted = makeTestCertificate(QStringLiteral("IP:127.0.0.1"));
    m_unrelated = makeTestCertificate(QStringLiteral("IP:127.0.0.1"));
    // Must exist before any case queries a server; cleanup rewrites it after each row.
    writeFile(certificatePath(), m_trusted.certificate);
}

void TestServerInfo::cleanupTestCase()
{
    QFile::remove(certificatePath());
}

// Runs after every row, so a failed check that returns early still leaves no settings behind.
void TestServerInfo::cleanup()
{
    writeSettings(QByteArray());
    // Restores the trust after update_certificateMismatchIsUnavailable replaced it with the
    // unrelated certificate.
    writeFile(certificatePath(), m_trusted.certificate);
}

void TestServerInfo::readConfig_findsPortOfCurrentServer_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QString>("ip");
    QTest::addColumn<QString>("port");
    QTest::addColumn<bool>("worker");
    QTest::addColumn<bool>("warning");

    // In these rows the warning appears only when no address is found, and a worker exists only
    // when a port is found.
    QTest::newRow("no settings file") << QByteArray() << QString() << QString() << false << true;
    QTest::newRow("no server group")
            << QByteArray("[OTHER]\nCURSERVERIP=10.1.1.1\n") << QString() << QString() << false
            << true;
    // Entries are scanned for the current address; entry 1 belongs to another server, so entry 2's
    // port 8443 is taken.
    QTest::newRow("match on the address")
            << QByteArray("[SERVERINFO]\nCURSERVERIP=10.1.1.1\nSERVERS\\size=2\n"
                          "SERVERS\\1\\SERVERIP=10.9.9.9\nSERVERS\\1\\SERVERPORT=1111\n"
                          "SERVERS\\2\\SERVERIP=10.1.1.1\nSERVERS\\2\\SERVERPORT=8443\n")
            << QStringLiteral("10.1.1.1") << QStringLiteral("8443") << true << false;
    // SECONDSERVERIP also counts as a match for the current address.
    QTest::newRow("match on the second address")
            << QByteArray("[SERVERINFO]\nCURSERVERIP=10.1.1.1\nSERVERS\\size=1\n"
                          "SERVERS\\1\\SERVERIP=10.9.9.9\nSERVERS\\1\\SECONDSERVERIP=10.1.1.1\n"
                          "SERVERS\\1\\SERVERPORT=7000\n")
            << QStringLiteral("10.1.1.1") << QStringLiteral("7000") << true << false;
    // Entry 1 has no SERVERIP, so its second-address match is not used, and entry 2's port wins.
    QTest::newRow("entry without address skipped")
            << QByteArray("[SERVERINFO]\nCURSERVERIP=10.1.1.1\nSERVERS\\size=2\n"
                          "SERVERS\\1\\SECONDSERVERIP=10.1.1.1\nSERVERS\\1\\SERVERPORT=1111\n"
                          "SERVERS\\2\\SERVERIP=10.1.1.1\nSERVERS\\2\\SERVERPORT=2222\n")
            << QStringLiteral("10.1.1.1") << QStringLiteral("2222") << true << false;
    QTest::newRow("only an entry without address")
            << QByteArray("[SERVERINFO]\nCURSERVERIP=10.1.1.1\nSERVERS\\size=1\n"
                          "SERVERS\\1\\SECONDSERVERIP=10.1.1.1\nSERVERS\\1\\SERVERPORT=1111\n")
            << QStringLiteral("10.1.1.1") << QString() << false << false;
    // Scanning stops at the first match: entry 1 gives 1111 even though entry 2 also names the
    // address.
    QTest::newRow("first of two matches")
            << QByteArray("[SERVERINFO]\nCURSERVERIP=10.1.1.1\nSERVERS\\size=2\n"
                          "SERVERS\\1\\SERVERIP=10.1.1.1\nSERVERS\\1\\SERVERPORT=1111\n"
                          "SERVERS\\2\\SECONDSERVERIP=10.1.1.1\nSERVERS\\2\\SERVERIP=10.2.2.2\n"
                          "SERVERS\\2\\SERVERPORT=2222\n")
            << QStringLiteral("10.1.1.1") << QStringLiteral("1111") << true << false;
    QTest::newRow("no entry matches")
            << QByteArray("[SERVERINFO]\nCURSERVERIP=10.1.1.1\nSERVERS\\size=1\n"
                          "SERVERS\\1\\SERVERIP=10.9.9.9\nSERVERS\\1\\SERVERPORT=1111\n")
            << QStringLiteral("10.1.1.1") << QString() << false << false;
    QTest::newRow("no server list")
            << QByteArray("[SERVERINFO]\nCURSERVERIP=10.1.1.1\n") << QStringLiteral("10.1.1.1")
            << QString() << false << false;
    // Address comparison is case-sensitive: "VDI.example" does not match "vdi.example", so no port
    // is found.
    QTest::newRow("address compared with case")
            << QByteArray("[SERVERINFO]\nCURSERVERIP=VDI.example\nSERVERS\\size=1\n"
                          "SERVERS\\1\\SERVERIP=vdi.example\nSERVERS\\1\\SERVERPORT=1111\n")
            << QStringLiteral("VDI.example") << QString() << false << false;
    QTest::newRow("entry without port")
            << QByteArray("[SERVERINFO]\nCURSERVERIP=10.1.1.1\nSERVERS\\size=1\n"
                          "SERVERS\\1\\SERVERIP=10.1.1.1\n")
            << QStringLiteral("10.1.1.1") << QString() << false << false;
    // An absent second address reads as empty and so matches the empty address.
    QTest::newRow("empty current address")
            << QByteArray("[SERVERINFO]\nCURSERVERIP=\nSERVERS\\size=1\n"
                          "SERVERS\\1\\SERVERIP=10.9.9.9\nSERVERS\\1\\SERVERPORT=3333\n")
            << QString() << QStringLiteral("3333") << false << false;
    // The port is kept as text and not checked as a number, so a worker is still created for
    // "https".
    QTest::newRow("port that is no number")
            << QByteArray("[SERVERINFO]\nCURSERVERIP=10.1.1.1\nSERVERS\\size=1\n"
                          "SERVERS\\1\\SERVERIP=10.1.1.1\nSERVERS\\1\\SERVERPORT=https\n")
            << QStringLiteral("10.1.1.1") << QStringLiteral("https") << true << false;
    // Non-ASCII addresses are read as UTF-8 on both sides and match.
    QTest::newRow("address in UTF-8")
            << QByteArray("[SERVERINFO]\nCURSERVERIP=桌面.example\nSERVERS\\size=1\n"
                          "SERVERS\\1\\SERVERIP=桌面.example\nSERVERS\\1\\SERVERPORT=8443\n")
            << QStringLiteral("桌面.example") << QStringLiteral("8443") << true << false;
}

void TestServerInfo::readConfig_findsPortOfCurrentServer()
{
    QFETCH(QByteArray, ini);
    QFETCH(QString, ip);
    QFETCH(QString, port);
    QFETCH(bool, worker);
    QFETCH(bool, warning);

    writeSettings(ini);
    ServerInfo info;
    // Created before readConfig so that its warning is captured.
    LogCapture log;
    info.readConfig();
    QCOMPARE(info.ip(), ip);
    QCOMPARE(info.port(), port);
    QCOMPARE(serverInfoWorker(info) != nullptr, worker);
    QCOMPARE(log.contains(QtWarningMsg, serverIpMissing), warning);
    // readConfig alone never marks the server available; only a query answer can.
    QVERIFY(!info.available());
}

void TestServerInfo::readConfig_damagedFileCountsAsMissing_data()
{
    QTest::addColumn<QByteArray>("ini"); // null: see `special`
    QTest::addColumn<QString>("special"); // "fifo", "directory" or "device"
    QTest::addColumn<QString>("ip");
    QTest::addColumn<QString>("port");

    const QByteArray server = "SERVERS\\size=1\nSERVERS\\1\\SERVERIP=10.1.1.1\n"
                              "SERVERS\\1\\SERVERPORT=8443\n";
    const QString ip = QStringLiteral("10.1.1.1");
    const QString port = QStringLiteral("8443");
    const QString plain;

    // With a size of 2^31 - 1 but a single written entry, the read must still finish within the
    // probe's limits and find no port.
    QTest::newRow("array size far beyond its entries")
            << QByteArray("[SERVERINFO]\nCURSERVERIP=10.1.1.1\nSERVERS\\size=2147483647\n"
                          "SERVERS\\1\\SERVERIP=10.9.9.9\nSERVERS\\1\\SERVERPORT=1111\n")
            << plain << ip << QString();
    QTest::newRow("array size far beyond its entries, match in the last")
            << QByteArray("[SERVERINFO]\nCURSERVERIP=10.1.1.1\nSERVERS\\size=2147483647\n"
                          "SERVERS\\1\\SERVERIP=10.9.9.9\nSERVERS\\1\\SERVERPORT=1111\n"
                          "SERVERS\\2\\SERVERIP=10.1.1.1\nSERVERS\\2\\SERVERPORT=8443\n")
            << plain << ip << port;
    // Entry numbers up to the declared size are honoured, however large.
    QTest::newRow("entry numbered two billion")
            << QByteArray("[SERVERINFO]\nCURSERVERIP=10.1.1.1\nSERVERS\\size=2147483647\n"
                          "SERVERS\\2000000000\\SERVERIP=10.1.1.1\n"
                          "SERVERS\\2000000000\\SERVERPORT=8443\n")
            << plain << ip << port;
    // A missing entry 2 is skipped, and entry 3 is still reached.
    QTest::newRow("entry after a gap")
            << QByteArray("[SERVERINFO]\nCURSERVERIP=10.1.1.1\nSERVERS\\size=3\n"
                          "SERVERS\\1\\SERVERIP=10.9.9.9\nSERVERS\\1\\SERVERPORT=1111\n"
                          "SERVERS\\3\\SERVERIP=10.1.1.1\nSERVERS\\3\\SERVERPORT=8443\n")
            << plain << ip << port;
    // Entries numbered past SERVERS\size are ignored, so entry 2's matching port is never seen.
    QTest::newRow("entry beyond the array size")
            << QByteArray("[SERVERINFO]\nCURSERVERIP=10.1.1.1\nSERVERS\\size=1\n"
                          "SERVERS\\1\\SERVERIP=10.9.9.9\nSERVERS\\1\\SERVERPORT=1111\n"
                          "SERVERS\\2\\SERVERIP=10.1.1.1\nSERVERS\\2\\SERVERPORT=8443\n")
            << plain << ip << QString();
    // Only plain decimal numbers from 1 on count as entry numbers, so "01", "+2" and "0" give no
    // port.
    QTest::newRow("entry numbers not as Qt writes them")
            << QByteArray("[SERVERINFO]\nCURSERVERIP=10.1.1.1\nSERVERS\\size=3\n"
                          "SERVERS\\01\\SERVERIP=10.1.1.1\nSERVERS\\01\\SERVERPORT=1111\n"
                          "SERVERS\\+2\\SERVERIP=10.1.1.1\nSERVERS\\+2\\SERVERPORT=2222\n"
                          "SERVERS\\0\\SERVERIP=10.1.1.1\nSERVERS\\0\\SERVERPORT=3333\n")
            << plain << ip << QString();
    // A FIFO, a directory or a device in the file's place reads as a missing file: no address, so
    // the warning, and no worker.
    QTest::newRow("FIFO") << QByteArray() << QStringLiteral("fifo") << QString() << QString();
    QTest::newRow("directory") << QByteArray() << QStringLiteral("directory") << QString()
                               << QString();
    QTest::newRow("device") << QByteArray() << QStringLiteral("device") << QString() << QString();
    // Just over 1 MiB because of the padding comment, so the whole file is refused even though its
    // server group is complete.
    QTest::newRow("larger than any client file")
            << "[SERVERINFO]\nCURSERVERIP=10.1.1.1\n" + server + "[PADDING]\n;"
                    + QByteArray(1 << 20, 'x') + '\n'
            << plain << QString() << QString();
    QTest::newRow("empty file") << QByteArray("") << plain << QString() << QString();
    QTest::newRow("binary file") << binaryFileContents() << plain << QString() << QString();
}

// A damaged settings file is a file without the server: the window goes on
// at once with the warning and no worker.
void TestServerInfo::readConfig_damagedFileCountsAsMissing()
{
    QFETCH(QByteArray, ini);
    QFETCH(QString, special);
    QFETCH(QString, ip);
    QFETCH(QString, port);

    // Each special row creates its own kind of object at the settings path; every other row writes
    // `ini`.
    if (special == QLatin1String("fifo")) {
        makeFifo(settingsPath());
    } else if (special == QLatin1String("directory")) {
        QVERIFY(QDir().mkpath(settingsPath()));
    } else if (special == QLatin1String("device")) {
        QDir().mkpath(QFileInfo(settingsPath()).path());
        // A link to /dev/zero gives a read that never reaches end of file.
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), settingsPath()));
    } else {
        writeSettings(ini);
    }
    // Runs in the probe so that a blocking open or an endless read shows up as a probe fault here.
    const ProbeRun run = readInProbe();
    // Removes the directory made by the "directory" row before any check can return; cleanup
    // removes the other forms.
    QDir(settingsPath()).removeRecursively();
    QVERIFY2(probeFault(run).isEmpty(), qPrintable(probeFault(run)));
    // The expected line follows the rows: a worker exactly when a port is found, and the warning
    // exactly when the address is empty.
    QCOMPARE(run.lines, QStringList{probeLine(ip, port, !port.isEmpty(), ip.isEmpty())});
}

void TestServerInfo::readConfig_undecodableValueReadsAsEmpty_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QString>("line");

    const QByteArray server = "SERVERS\\size=1\nSERVERS\\1\\SERVERIP=10.1.1.1\n"
                              "SERVERS\\1\\SERVERPORT=8443\n";
    const QString found = probeLine(QStringLiteral("10.1.1.1"), QStringLiteral("8443"), true, false);
    // Named, but empty: no warning, and no worker for an empty address, though
    // the entry's absent second address matches it.
    const QString emptyAddress = probeLine(QString(), QStringLiteral("8443"), false, false);
    // Just under the largest file read.
    const QByteArray deepList = nestedListVariant(57000);
    const QByteArray region = nestedRegionVariant(20000);

    // Where the undecodable value is the address, the address reads as empty. Where it sits
    // elsewhere, the address, port and worker are read as usual.
    QTest::newRow("huge count as the address")
            << "[SERVERINFO]\nCURSERVERIP=" + undecodableIniValue() + '\n' + server << emptyAddress;
    QTest::newRow("huge count beside the address")
            << "[SERVERINFO]\nCURSERVERIP=10.1.1.1\n" + server + "NOTE=" + undecodableIniValue()
                    + '\n'
            << found;
    QTest::newRow("huge count in another group")
            << "[OTHER]\nNOTE=" + undecodableIniValue() + "\n[SERVERINFO]\nCURSERVERIP=10.1.1.1\n"
                    + server
            << found;
    QTest::newRow("deep list as the address")
            << "[SERVERINFO]\nCURSERVERIP=" + deepList + '\n' + server << emptyAddress;
    QTest::newRow("deep list beside the address")
            << "[SERVERINFO]\nCURSERVERIP=10.1.1.1\n" + server + "NOTE=" + deepList + '\n' << found;
    // An undecodable port reads as empty, so the entry matches but gives no port and no worker.
    QTest::newRow("deep list as the port")
            << "[SERVERINFO]\nCURSERVERIP=10.1.1.1\nSERVERS\\size=1\nSERVERS\\1\\SERVERIP=10.1.1.1\n"
               "SERVERS\\1\\SERVERPORT="
                    + deepList + '\n'
            << probeLine(QStringLiteral("10.1.1.1"), QString(), false, false);
    QTest::newRow("region as the address")
            << "[SERVERINFO]\nCURSERVERIP=" + region + '\n' + server << emptyAddress;
    QTest::newRow("region beside the address")
            << "[SERVERINFO]\nCURSERVERIP=10.1.1.1\n" + server + "NOTE=" + region + '\n' << found;
}

// Values that Qt's variant loader would decode are never decoded: such a key
// is there with an empty text, and every other key reads as it stands.
void TestServerInfo::readConfig_undecodableValueReadsAsEmpty()
{
    QFETCH(QByteArray, ini);
    QFETCH(QString, line);

    // Keeps each row within the 1 MiB read limit, so a failure points at the value and not at the
    // file's size.
    QVERIFY(ini.size() <= 1 << 20);
    writeSettings(ini);
    const ProbeRun run = readInProbe();
    QVERIFY2(probeFault(run).isEmpty(), qPrintable(probeFault(run)));
    QCOMPARE(run.lines, QStringList{line});
}

void TestServerInfo::readConfig_largestFilesReadInLinearCost_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QString>("line");

    const QByteArray group = "[SERVERINFO]\nCURSERVERIP=10.1.1.1\nSERVERS\\size=1\n"
                             "SERVERS\\1\\SERVERIP=10.1.1.1\nSERVERS\\1\\SERVERPORT=8443\n";
    const QString found = probeLine(QStringLiteral("10.1.1.1"), QStringLiteral("8443"), true, false);
    const QString noPort = probeLine(QStringLiteral("10.1.1.1"), QString(), false, false);
    const QByteArray longName(10000, 'x');

    // Each key was kept with the section's whole name: 127 KB of this took
    // 15 s and 790 MB.
    QTest::newRow("long sub-section name, then short keys")
            << filledToTheLimit(group + "[SERVERINFO\\" + longName + "]\n", "kN=\n") << found;
    QTest::newRow("long sub-section name before the group, then short keys")
            << filledToTheLimit("[SERVERINFO\\" + longName + "]\n", "kN=\n", group) << found;
    // Tens of thousands of distinct short keys in the same group as the server.
    QTest::newRow("short keys in the group") << filledToTheLimit(group, "N=\n") << found;
    QTest::newRow("sections with long names")
            << filledToTheLimit(group, "[SERVERINFO\\SERVERS\\N" + QByteArray(1000, 'x') + "]\na=1\n") << found;
    QTest::newRow("headers without their bracket") << filledToTheLimit(group, "[SERVERINFO\\zN\n") << found;
    QTest::newRow("one section repeated") << filledToTheLimit(group, "[SERVERINFO\\P]\nkN=1\n") << found;
    // Every entry is looked at, each in a section of its own, to the last.
    QTest::newRow("entries each in a section of their own, a size of 2^31 - 1")
            << filledToTheLimit("[SERVERINFO]\nCURSERVERIP=10.1.1.1\nSERVERS\\size=2147483647\n"
                                "[SERVERINFO\\SERVERS]\nx=1\n",
                                "[SERVERINFO\\SERVERS\\N]\nSERVERIP=10.9.9.9\nSERVERPORT=1\n")
            << noPort;
    QTest::newRow("entries in the group, a size of 2^31 - 1")
            << filledToTheLimit("[SERVERINFO]\nCURSERVERIP=10.1.1.1\nSERVERS\\size=2147483647\n",
                                "SERVERS\\N\\SERVERIP=10.9.9.9\nSERVERS\\N\\SECONDSERVERIP=x\n")
            << noPort;
    // An unclosed quote runs to the end of the file; the server group written before it is still
    // read as usual.
    QTest::newRow("a quoted value to the end") << filledToTheLimit(group + "NOTE=\"", "10.1.1.1,\\x4e\n") << found;
    // One key made of about a megabyte of escape sequences, ended by the tail "=1\n".
    QTest::newRow("one key of escapes")
            << filledToTheLimit(group + "[SERVERINFO\\Z]\n", "%U0041%41\\", "=1\n") << found;
}

// A file of any shape up to the largest read is read within the probe's time
// and memory: its cost grows with the file's size alone.
void TestServerInfo::readConfig_largestFilesReadInLinearCost()
{
    QFETCH(QByteArray, ini);
    QFETCH(QString, line);

    // Also requires each file to be within 12000 bytes of 1 << 20, so every row measures a file
    // close to the largest read.
    QVERIFY(ini.size() <= 1 << 20 && ini.size() > (1 << 20) - 12000);
    writeSettings(ini);
    const ProbeRun run = readInProbe();
    QVERIFY2(probeFault(run).isEmpty(), qPrintable(probeFault(run)));
    QCOMPARE(run.lines, QStringList{line});
}

// What was opened is what is checked: a FIFO that takes the file's place at
// any moment is refused, never waited on.
void TestServerInfo::readConfig_fileExchangedWithFifoNeverBlocks()
{
    // The FIFO sits beside the settings file so that PathExchanger can swap the two paths while
    // the probe reads.
    const QString fifo = settingsPath() + QStringLiteral(".fifo");
    // The written file has an address but no server list, so a successful read gives no port and
    // no worker.
    const QString found = probeLine(QStringLiteral("10.1.1.1"), QString(), false, false);
    const QString missing = probeLine(QString(), QString(), false, true);
    writeSettings("[SERVERINFO]\nCURSERVERIP=10.1.1.1\n");
    makeFifo(fifo);

    // Until the reads have met both, within a bounded number of tries.
    QSet<QString> seen;
    // Up to 20 probe runs of 2000 reads each, ending early once both a found and a missing read
    // have appeared.
    for (int attempt = 0; attempt < 20 && seen.size() < 2; ++attempt) {
        ProbeRun run;
        {
            // The block scope ends the exchanger before the checks, so the swapping stops before
            // anything is compared.
            PathExchanger exchanger(settingsPath(), fifo);
            run = readInProbe(2000);
            // Without any swap, seeing only "found" would prove nothing about the FIFO.
            QVERIFY2(exchanger.exchanges() > 0, "the paths were not exchanged");
        }
        QVERIFY2(probeFault(run).isEmpty(), qPrintable(probeFault(run)));
        for (const QString &read : qAsConst(run.lines)) {
            // Any third kind of line, such as an address read from a half-swapped file, fails at
            // once.
            QVERIFY2(read == found || read == missing, qPrintable(read));
            seen.insert(read);
        }
    }
    // Removed before the final comparison, because QCOMPARE returns early on failure.
    QFile::remove(fifo);
    QCOMPARE(seen.size(), 2);
}

void TestServerInfo::readConfig_findsSettingsInTheDocumentsFolder_data()
{
    // The rows and placeFolderList come from folder_list_cases.h; each row gives a folder list and
    // the documents folder expected from it.
    addFolderListRows();
}

// Qt opens the desktop's folder list to find the documents folder; where that
// would hold or end the program, the default folder serves.
void TestServerInfo::readConfig_findsSettingsInTheDocumentsFolder()
{
    QFETCH(QString, folderList);
    QFETCH(QString, documents);

    placeFolderList(userDirsPath(), folderList);
    // The settings file is placed in the documents folder the row expects, so the address is found
    // only if that folder is the one searched.
    const QString path = QDir::homePath() + '/' + documents + QStringLiteral("/Corvelle/settings.ini");
    writeFile(path, "[SERVERINFO]\nCURSERVERIP=10.1.1.1\n");
    const ProbeRun run = readInProbe();
    // Both removals are attempted because some rows place the list as a directory and others as a
    // file.
    QDir(userDirsPath()).removeRecursively();
    QFile::remove(userDirsPath());
    QFile::remove(path);
    QVERIFY2(probeFault(run).isEmpty(), qPrintable(probeFault(run)));
    // The file has only an address, so the expected line has no port and no worker.
    QCOMPARE(run.lines, QStringList{probeLine(QStringLiteral("10.1.1.1"), QString(), false, false)});
}

// The folder list is read as it was opened: a FIFO that takes its place at any
// moment is a missing list, and the default folder serves.
void TestServerInfo::readConfig_folderListExchangedWithFifoNeverBlocks()
{
    const QString fifo = userDirsPath() + QStringLiteral(".fifo");
    const QString papers = QDir::homePath() + QStringLiteral("/Papers/Corvelle/settings.ini");
    const QString listed = probeLine(QStringLiteral("10.1.1.1"), QString(), false, false);
    const QString fallback = probeLine(QStringLiteral("10.2.2.2"), QString(), false, false);
    // Runs when the case returns early through a failed check, so no FIFO or list is left for
    // later cases.
    const auto removeFiles = qScopeGuard([&] {
        QFile::remove(fifo);
        QFile::remove(userDirsPath());
        QFile::remove(papers);
    });
    placeFolderList(userDirsPath(), QStringLiteral("another folder"));
    makeFifo(fifo);
    writeFile(papers, "[SERVERINFO]\nCURSERVERIP=10.1.1.1\n");
    writeSettings("[SERVERINFO]\nCURSERVERIP=10.2.2.2\n");

    // Until the reads have met both, within a bounded number of tries.
    QSet<QString> seen;
    // Bounded at 20 runs; both outcomes must appear to show that swaps landed on both sides of the
    // open.
    for (int attempt = 0; attempt < 20 && seen.size() < 2; ++attempt) {
        ProbeRun run;
        {
            // The exchanger swaps the folder list with the FIFO while the probe performs 2000
            // reads.
            PathExchanger exchanger(userDirsPath(), fifo);
            run = readInProbe(2000);
            QVERIFY2(exchanger.exchanges() > 0, "the paths were not exchanged");
        }
        QVERIFY2(probeFault(run).isEmpty(), qPrintable(probeFault(run)));
        for (const QString &read : qAsConst(run.lines)) {
            QVERIFY2(read == listed || read == fallback, qPrintable(read));
            seen.insert(read);
        }
    }
    QCOMPARE(seen.size(), 2);
}

// Nothing is queried here, so no worker goes near the network.
void TestServerInfo::readConfig_replacesWorkerOnlyForNewAddressOrPort()
{
    // No server is running; readConfig creates workers but never queries them.
    ServerInfo info;
    LogCapture log;

    writeSettings(serverSettings("127.0.0.1", 4000));
    info.readConfig();
    // QPointer becomes null when the worker is deleted, which is how the later checks detect
    // replacement.
    QPointer<TolvaneWorker> first = serverInfoWorker(info);
    QVERIFY(first);

    // Same address and port: the worker is kept.
    info.readConfig();
    QCOMPARE(serverInfoWorker(info), first.data());

    writeSettings(serverSettings("127.0.0.1", 4001));
    info.readConfig();
    // A new port deletes the old worker before the new one is made.
    QVERIFY(!first);
    QPointer<TolvaneWorker> second = serverInfoWorker(info);
    QVERIFY(second);
    QCOMPARE(info.port(), QStringLiteral("4001"));

    // A new address also replaces the worker.
    writeSettings(serverSettings("127.0.0.2", 4001));
    info.readConfig();
    QVERIFY(!second);
    QPointer<TolvaneWorker> third = serverInfoWorker(info);
    QVERIFY(third);

    QVERIFY(!log.contains(serverIpMissing));
    // No CURSERVERIP: the warning is logged, and ip and port are cleared, but the third worker
    // stays.
    writeSettings("[SERVERINFO]\nSERVERS\\size=1\nSERVERS\\1\\SERVERIP=127.0.0.2\n"
                  "SERVERS\\1\\SERVERPORT=4001\n");
    info.readConfig();
    QVERIFY(log.contains(QtWarningMsg, serverIpMissing));
    QCOMPARE(info.ip(), QString());
    QCOMPARE(info.port(), QString());
    QCOMPARE(serverInfoWorker(info), third.data());

    // What was kept is empty, so the same address and port count as new.
    writeSettings(serverSettings("127.0.0.2", 4001));
    info.readConfig();
    QVERIFY(!third);
    QPointer<TolvaneWorker> fourth = serverInfoWorker(info);
    QVERIFY(fourth);

    // An address with no matching entry updates ip but keeps the fourth worker.
    writeSettings("[SERVERINFO]\nCURSERVERIP=127.0.0.3\n");
    info.readConfig();
    QCOMPARE(info.ip(), QStringLiteral("127.0.0.3"));
    QCOMPARE(serverInfoWorker(info), fourth.data());
}

void TestServerInfo::update_availableFollowsTheAnswers()
{
    auto first = std::make_unique<GrpcTestServer>(&m_trusted);
    GrpcTestServer second(&m_trusted);
    ServerInfo info;
    // update emits serverInfoChanged once per call, so the four calls below give the final count
    // of 4.
    QSignalSpy changed(&info, &ServerInfo::serverInfoChanged);
    LogCapture log;

    writeSettings(serverSettings("127.0.0.1", first->port()));
    // Reads the settings and starts a query; the answer arrives asynchronously, hence the retried
    // check.
    info.update();
    QCOMPARE(changed.count(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(info.available(), answerLimitMs);

    // No answer is shown without a refresh, but the flag is there to read.
    first->stop();
    info.update();
    QTRY_VERIFY_WITH_TIMEOUT(!info.available(), answerLimitMs);
    // The failure line names the address and the port that was queried.
    QVERIFY(log.contains(QtInfoMsg, queryFailed + QStringLiteral("no TLS connection to 127.0.0.1:%1")
                                               .arg(info.port())));

    // The kept worker still asks the server that is gone.
    writeSettings(serverSettings("127.0.0.1", second.port()));
    info.update();
    QTRY_VERIFY_WITH_TIMEOUT(info.available(), answerLimitMs);
    QPointer<TolvaneWorker> kept = serverInfoWorker(info);
    // Dropping the address keeps the worker for the second server, which is then stopped so its
    // query fails.
    writeSettings("[SERVERINFO]\n");
    log.clear();
    second.stop();
    info.update();
    // The failed answer clears available even though the settings now name no server.
    QTRY_VERIFY_WITH_TIMEOUT(!info.available(), answerLimitMs);
    QVERIFY(kept);
    // Retried, because the failure is logged when the answer arrives.
    QTRY_VERIFY_WITH_TIMEOUT(log.contains(QtInfoMsg, queryFailed), answerLimitMs);
    QCOMPARE(changed.count(), 4);
}

// A server's message is the server's to choose: one of 3 MiB must not add
// 3 MiB to the log at every refresh. What fits is logged, with a count of
// what was left out.
void TestServerInfo::result_hugeServerMessageIsLoggedCut()
{
    GrpcTestServer server(&m_trusted);
    ServerInfo info;
    writeSettings(serverSettings("127.0.0.1", server.port()));
    info.update();
    // The worker must exist, since its signal is emitted directly below.
    QVERIFY(serverInfoWorker(info));
    QTRY_VERIFY_WITH_TIMEOUT(info.available(), answerLimitMs);
    LogCapture log;

    tagServerTypeInfoResp resp;
    // 3 << 20 = 3145728 characters, far beyond the 8192 the log keeps.
    resp.errorMsg = QString(3 << 20, QLatin1Char('x'));
    // Emitting the worker's result signal with a false flag makes ServerInfo handle a failed
    // answer without a real server.
    emit serverInfoWorker(info)->queryServerTypeInfoResult(resp, false);
    QVERIFY(!info.available());
    const QStringList lines = log.lines(QtInfoMsg).filter(queryFailed + QStringLiteral("xxx"));
    QCOMPARE(lines.size(), 1);
    // The line begins with the whole text the log has room for.
    QVERIFY(lines.first().startsWith(queryFailed + QString(8192, QLatin1Char('x')) + ' '));
    // The cut line stays under 16 KiB, whatever the message's size.
    QVERIFY2(lines.first().size() < 16 * 1024, qPrintable(QString::number(lines.first().size())));
    // 3145728 - 8192 = 3137536 characters are counted as left out.
    QVERIFY(lines.first().endsWith(QStringLiteral(" [3137536 bytes left out]\"")));
}

void TestServerInfo::update_verdictBelongsToTheShownServer_data()
{
    // FIRST and SECOND stand for the ports of two servers that both answer;
    // the row showed the first one, good, before the settings changed.
    QTest::addColumn<QByteArray>("ini"); // null: no settings file
    QTest::addColumn<bool>("replaced");
    QTest::addColumn<bool>("answered"); // the verdict once the worker has answered

    // Removing the file or the address keeps the old worker and gives an unavailable verdict.
    QTest::newRow("settings file removed") << QByteArray() << false << false;
    QTest::newRow("address removed") << QByteArray("[SERVERINFO]\n") << false << false;
    // The kept worker still asks the first server, which answers good, yet the row shows no port,
    // so the verdict stays unavailable.
    QTest::newRow("address without a port")
            << QByteArray("[SERVERINFO]\nCURSERVERIP=10.1.2.3\nSERVERS\\size=1\n"
                          "SERVERS\\1\\SERVERIP=127.0.0.1\nSERVERS\\1\\SERVERPORT=FIRST\n")
            << false << false;
    // A new port replaces the worker, and the second server's good answer makes the row available.
    QTest::newRow("worker replaced")
            << QByteArray("[SERVERINFO]\nCURSERVERIP=127.0.0.1\nSERVERS\\size=1\n"
                          "SERVERS\\1\\SERVERIP=127.0.0.1\nSERVERS\\1\\SERVERPORT=SECOND\n")
            << true << true;
}

void TestServerInfo::update_verdictBelongsToTheShownServer()
{
    QFETCH(QByteArray, ini);
    QFETCH(bool, replaced);
    QFETCH(bool, answered);

    // Atomic because a direct connection runs the lambda in whichever thread emits, while QTRY
    // reads the count here.
    std::atomic<int> answers{0};
    GrpcTestServer first(&m_trusted);
    GrpcTestServer second(&m_trusted);
    ServerInfo info;
    writeSettings(serverSettings("127.0.0.1", first.port()));
    info.update();
    QTRY_VERIFY_WITH_TIMEOUT(info.available(), answerLimitMs);
    // QPointer lets the comparison below see whether the old worker was deleted and replaced.
    QPointer<TolvaneWorker> before = serverInfoWorker(info);

    // A null row stays null and removes the settings; other rows get the real ports.
    writeSettings(ini.isNull() ? ini : withPorts(ini, first.port(), second.port()));
    info.readConfig();
    TolvaneWorker *worker = serverInfoWorker(info);
    QVERIFY(worker);
    QCOMPARE(worker != before.data(), replaced);
    // readConfig clears the verdict whether or not the worker changed, so no earlier answer
    // outlives a settings change.
    QVERIFY(!info.available());

    // Counted after the ServerInfo's own handler, which was connected first.
    connect(worker, &TolvaneWorker::queryServerTypeInfoResult, worker,
            [&answers](const tagServerTypeInfoResp &, bool) { ++answers; },
            Qt::DirectConnection);
    // Waiting for the counter, not for available, also covers rows whose expected verdict is
    // false.
    info.query();
    QTRY_VERIFY_WITH_TIMEOUT(answers > 0, answerLimitMs);
    QCOMPARE(info.available(), answered);
}

void TestServerInfo::update_certificateMismatchIsUnavailable()
{
    GrpcTestServer server(&m_trusted);
    // The server keeps presenting m_trusted while the client now trusts only m_unrelated, so the
    // TLS check fails.
    writeFile(certificatePath(), m_unrelated.certificate);
    writeSettings(serverSettings("127.0.0.1", server.port()));
    ServerInfo info;
    LogCapture log;

    // A second refresh shows that the repeated query fails the same way.
    for (int refresh = 0; refresh < 2; ++refresh) {
        log.clear();
        info.update();
        QTRY_VERIFY_WITH_TIMEOUT(log.contains(QtInfoMsg, queryFailed), answerLimitMs);
        QVERIFY(!info.available());
    }
}

// The answer would come when the check gives up, after the ServerInfo is gone.
void TestServerInfo::delete_whileWorkerQueries()
{
    // Accepts the query's connection and sends nothing, so the query runs until its deadline.
    SilentPeer silent;
    writeSettings(serverSettings("127.0.0.1", silent.serverPort()));
    auto *info = new ServerInfo();
    info->update();
    // Deleting only after the connection exists guarantees that the worker is mid-query.
    QTRY_COMPARE_WITH_TIMEOUT(silent.connections(), 1, answerLimitMs);

    // A delete that waited for the query would return when the query gives
    // up, 1.5 s after it started; deleting takes microseconds.
    QElapsedTimer timer;
    timer.start();
    delete info;
    QVERIFY2(timer.elapsed() < 1000, "deleting the ServerInfo blocked the caller");
    // Waits past the 1.5 s deadline so the late answer comes while this case is still running, not
    // during a later one.
    QTest::qWait(1600);
}

// The documents location follows HOME, which must be set before the
// application object exists.
int main(int argc, char *argv[])
{
    QTemporaryDir home;
    // Without a temporary HOME the cases would write into the real user's folders, so the run
    // stops here.
    if (!home.isValid())
        qFatal("no temporary HOME");
    qputenv("HOME", QFile::encodeName(home.path()));
    // Unset so that the folder list is looked up under the temporary HOME.
    qunsetenv("XDG_CONFIG_HOME");
    QCoreApplication app(argc, argv);
    TestServerInfo test;
    // Runs every slot of TestServerInfo with the command-line options QtTest accepts.
    return QTest::qExec(&test, argc, argv);
}

#include "test_server_info.moc"
