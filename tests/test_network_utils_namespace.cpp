// getNetConfigs and getHostIp read the machine's real interfaces, so they are
// tested against interfaces created for the test in a network namespace of
// its own: the test binary creates the namespace, runs itself inside it (with
// HALVEX_NETNS naming it) and deletes it afterwards. Only documentation
// addresses and loopback are used, and nothing leaves the namespace.

#include "fake_tools.h"
#include "test_files.h"
#include "log_capture.h"
#include "network_utils.h"
#include "process_utils.h"
#include "shell_word.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

namespace {

// The outer run sets this variable in the child's environment. main uses its presence to pick
// NamespaceChecks, and NamespaceChecks::initTestCase compares its value with the namespace ip
// reports.
const char namespaceVariable[] = "HALVEX_NETNS";

// Runs `ip` with the arguments; fails the test with ip's message when it fails.
bool runIp(const QStringList &arguments)
{
    // Waits at most 10 seconds and returns false on a timeout, a crash or a non-zero exit, warning
    // with the command and ip's error output. Callers wrap it in QVERIFY where a failure must stop
    // the test; cleanup calls ignore the result.
    QProcess process;
    process.start(QStringLiteral("ip"), arguments);
    const bool ok = process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit
        && process.exitCode() == 0;
    if (!ok)
        qWarning("ip %s: %s", qPrintable(arguments.join(QLatin1Char(' '))),
                 process.readAllStandardError().constData());
    return ok;
}

QStringList words(const char *text)
{
    // Splits on single spaces only, so the commands given here hold no quoting and no doubled
    // blanks.
    return QString::fromLatin1(text).split(QLatin1Char(' '));
}

QByteArray quoted(const QString &value)
{
    // Splices a path or a text into the fake nmcli scripts as one shell word, turned into bytes
    // with the local file-name encoding because the scripts are built as byte arrays.
    return QFile::encodeName(shellWord(value));
}


} // namespace

// Outside: creates the namespace and runs the checks below inside it.
class TestNetworkUtilsNamespace : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void checksInsideNamespace();

private:
    QString m_namespace;
};

void TestNetworkUtilsNamespace::initTestCase()
{
    // A skip here skips the whole class, so checksInsideNamespace doesn't run without a namespace.
    // The name carries this process's id so runs side by side use different namespaces.
    // m_namespace is set only after ip has created the namespace, and cleanupTestCase checks it
    // before deleting.
    if (!isRoot())
        QSKIP("creating a network namespace needs root");
    const QString name = QStringLiteral("halvex-test-%1").arg(QCoreApplication::applicationPid());
    if (!runIp({QStringLiteral("netns"), QStringLiteral("add"), name}))
        QSKIP("cannot create a network namespace here");
    m_namespace = name;
}

void TestNetworkUtilsNamespace::cleanupTestCase()
{
    if (!m_namespace.isEmpty())
        runIp({QStringLiteral("netns"), QStringLiteral("delete"), m_namespace});
}

void TestNetworkUtilsNamespace::checksInsideNamespace()
{
    // Runs this same binary again through `ip netns exec` with namespaceVariable set, so main
    // picks NamespaceChecks. Its output is forwarded unchanged and it gets two minutes. The check
    // passes only if the child ends normally with status 0, which qExec returns when every check
    // passed.
    QProcess inside;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QLatin1String(namespaceVariable), m_namespace);
    inside.setProcessEnvironment(environment);
    inside.setProcessChannelMode(QProcess::ForwardedChannels);
    inside.start(QStringLiteral("ip"), {QStringLiteral("netns"), QStringLiteral("exec"), m_namespace,
                                        QCoreApplication::applicationFilePath()});
    QVERIFY(inside.waitForFinished(120000));
    QCOMPARE(inside.exitStatus(), QProcess::NormalExit);
    QCOMPARE(inside.exitCode(), 0);
}

// Inside: the checks share three veth pairs and add the addresses they need.
class NamespaceChecks : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void getNetConfigs_collectsEveryInterfaceWithIpv4();
    void getNetConfigs_handsHostileNamesToNmcliLiterally();
    void getHostIp_choosesLocalAddressForServer_data();
    void getHostIp_choosesLocalAddressForServer();

private:
    QTemporaryDir m_scratch;
};

void NamespaceChecks::initTestCase()
{
    // The checks create and delete interfaces: refuse to run anywhere but in
    // the namespace the outer test made.
    QProcess identify;
    identify.start(QStringLiteral("ip"), {QStringLiteral("netns"), QStringLiteral("identify")});
    QVERIFY(identify.waitForFinished(10000));
    // trimmed drops the trailing newline; an empty reply means the process is in no named
    // namespace.
    const QByteArray current = identify.readAllStandardOutput().trimmed();
    // qFatal aborts at once, before any ip link command could run outside the namespace.
    if (current.isEmpty() || current != qgetenv(namespaceVariable))
        qFatal("not inside the test's network namespace");
    // Each veth pair's peer never gets an IPv4 address. Creating and deleting
    // interfaces is slow, so they live as long as the namespace.
    for (const char *command :
         {"link set lo up", "link add eth0 address 02:00:00:00:0a:01 type veth peer name eth0-peer",
          "link set eth0-peer up", "link set eth0 up",
          "link add eth1 address 02:00:00:00:0b:01 mtu 9000 type veth peer name eth1-peer",
          "link add eth2 address 02:00:00:00:0c:01 type veth peer name eth2-peer"})
        QVERIFY(runIp(words(command)));
    // The scratch directory becomes the working directory, so any `touch p` run by a shell would
    // land where the name-quoting check looks for p.
    QVERIFY(QDir::setCurrent(m_scratch.path()));
}

// Every check starts from the three interfaces without addresses.
void NamespaceChecks::init()
{
    // Only addresses are flushed, so the links made in initTestCase stay and one check's addresses
    // never show up in the next check's interface scan.
    for (const char *device : {"eth0", "eth1", "eth2"})
        QVERIFY(runIp({QStringLiteral("addr"), QStringLiteral("flush"), QStringLiteral("dev"),
                       QLatin1String(device)}));
}

void NamespaceChecks::getNetConfigs_collectsEveryInterfaceWithIpv4()
{
    // eth0 carries three addresses and is up, so it also has an IPv6
    // link-local one.
    for (const char *command :
         {"addr add 192.0.2.10/24 dev eth0", "addr add 198.51.100.10/25 dev eth0",
          "addr add 203.0.113.10/26 dev eth0", "addr add 198.51.100.200/25 dev eth1",
          "addr add 203.0.113.77/24 dev eth2"})
        QVERIFY(runIp(words(command)));
    const QByteArray fixtures = quoted(fixturePath(QStringLiteral("nmcli")));
    FakeTools tools;
    // The fake nmcli cats the fixture for `device show <name>` and for the two known connection
    // names; any other query prints an nmcli-style error on standard error and exits 10.
    tools.script(QStringLiteral("nmcli"),
                 "fixtures=" + fixtures + "\n"
                 "case \"$1 $2\" in\n"
                 "'device show') f=\"device-show-$3.txt\";;\n"
                 "'con show') case \"$3\" in\n"
                 "  'Wired connection 1') f=con-show-wired-connection-1.txt;;\n"
                 "  'Office DHCP') f=con-show-office-dhcp.txt;;\n"
                 "  esac;;\n"
                 "esac\n"
                 "[ -n \"$f\" ] && [ -f \"$fixtures/$f\" ] && exec /bin/cat \"$fixtures/$f\"\n"
                 "case \"$1\" in\n"
                 "device) echo \"Error: Device '$3' not found.\" >&2;;\n"
                 "*) echo \"Error: $3 - no such connection profile.\" >&2;;\n"
                 "esac\n"
                 "exit 10");

    QList<NetConfigRecord> configs{NetConfigRecord()};
    getNetConfigs(configs);

    QCOMPARE(configs.size(), 4);
    QCOMPARE(configs.takeFirst().mac, QString());
    const NetConfigRecord &manual = configs.at(0);
    QVERIFY(manual.matches(QStringLiteral("02:00:00:00:0a:01"), QStringLiteral("wired connection 1"), false,
                           QStringLiteral("192.0.2.10"), QStringLiteral("255.255.255.0"),
                           QStringLiteral("192.0.2.1"), QStringLiteral("192.0.2.53"),
                           QStringLiteral("198.51.100.53")));
    QCOMPARE(manual.additions, (QMap<QString, QString>{{QStringLiteral("198.51.100.10"), QStringLiteral("255.255.255.128")},
                                                        {QStringLiteral("203.0.113.10"), QStringLiteral("255.255.255.192")}}));
    QCOMPARE(manual.mtu, 1500);

    // Nothing configured: the active connection's gateway and name servers.
    const NetConfigRecord &dhcp = configs.at(1);
    // The upper-case MAC matches eth1's lower-case one, and the mtu of 9000 comes from how eth1
    // was created.
    QVERIFY(dhcp.matches(QStringLiteral("02:00:00:00:0B:01"), QStringLiteral("Office DHCP"), true,
                         QStringLiteral("198.51.100.200"), QStringLiteral("255.255.255.128"),
                         QStringLiteral("198.51.100.129"), QStringLiteral("198.51.100.130"),
                         QStringLiteral("192.0.2.54")));
    QVERIFY(dhcp.additions.isEmpty());
    QCOMPARE(dhcp.mtu, 9000);

    // No connection on the interface: its values stay empty.
    QVERIFY(configs.at(2).matches(QStringLiteral("02:00:00:00:0C:01"), QStringLiteral("--"), true,
                                  QStringLiteral("203.0.113.77"), QStringLiteral("255.255.255.0"),
                                  QString(), QString(), QString()));
}

void NamespaceChecks::getNetConfigs_handsHostileNamesToNmcliLiterally()
{
    // Interface names may hold anything but blanks, "/" and ":" (15 bytes at
    // most); each of these would create "pwned" if a shell interpreted it.
    const QStringList devices = {QStringLiteral("$(touch${IFS}p)"), QStringLiteral("`touch${IFS}p`"),
                                 QStringLiteral("a';touch${IFS}p")};
    // The guard deletes the devices however the test ends, since init only flushes addresses and
    // these links would otherwise stay for later checks.
    const auto deleteDevices = qScopeGuard([&devices] {
        for (const QString &device : devices)
            runIp({QStringLiteral("link"), QStringLiteral("delete"), device});
    });
    for (const QString &device : devices) {
        QVERIFY(runIp({QStringLiteral("link"), QStringLiteral("add"), device, QStringLiteral("type"),
                    QStringLiteral("veth"), QStringLiteral("peer"), QStringLiteral("name"),
                    QStringLiteral("peer%1").arg(devices.indexOf(device))}));
        QVERIFY(runIp({QStringLiteral("addr"), QStringLiteral("add"), QStringLiteral("192.0.2.%1/24").arg(devices.indexOf(device) + 20),
                    QStringLiteral("dev"), device}));
    }
    const QString connection = QStringLiteral("a'b\"; touch p; $(touch p) `touch p`");
    const QString received = m_scratch.filePath(QStringLiteral("received"));
    FakeTools tools;
    // The fake nmcli appends "$1 $2|$3" to the received file on each call. For device queries it
    // prints a GENERAL.CONNECTION line whose value is the connection name, full of quotes and
    // substitutions.
    tools.script(QStringLiteral("nmcli"),
                 "printf '%s|%s\\n' \"$1 $2\" \"$3\" >> " + quoted(received) + "\n"
                 "[ \"$1\" = device ] && printf 'GENERAL.CONNECTION:                     %s\\n' " + quoted(connection));

    QList<NetConfigRecord> configs;
    getNetConfigs(configs);

    QCOMPARE(configs.size(), devices.size());
    // Each device must be queried by its exact name, and each connection query must carry the
    // exact connection name. Every record must also hold that name unchanged.
    const QStringList queries = QString::fromUtf8(readFile(received)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString &device : devices)
        QVERIFY2(queries.contains(QStringLiteral("device show|") + device), qPrintable(device));
    const QStringList connectionQueries = queries.filter(QStringLiteral("con show|"));
    QVERIFY(!connectionQueries.isEmpty());
    for (const QString &query : connectionQueries)
        QCOMPARE(query, QStringLiteral("con show|") + connection);
    for (const NetConfigRecord &record : qAsConst(configs))
        QCOMPARE(record.connection, connection);
    // A file p in the working directory would show that some text reached a shell.
    QVERIFY(!QFile::exists(m_scratch.filePath(QStringLiteral("p"))));
}

// How many addresses a row puts on eth0 and eth1 before the call; the last value also removes the
// local route of eth0's address.
enum Layout {
    NoInterface,
    OneAddress,
    TwoAddresses,
    TwoAddressesFirstUnbindable,
};

// NoPort passes port 0. ClosedPort takes the listener's port and then closes the listener, so a
// connection there is refused.
enum Port {
    NoPort,
    ListeningPort,
    ClosedPort,
};

// Selects getHostIp, getHostIpBySubnet or getDefaultHostIp.
enum Call {
    FullCall,
    BySubnetCall,
    DefaultCall,
};

void NamespaceChecks::getHostIp_choosesLocalAddressForServer_data()
{
    QTest::addColumn<int>("layout");
    QTest::addColumn<QString>("server");
    QTest::addColumn<int>("port");
    QTest::addColumn<int>("call");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("ip");
    QTest::addColumn<QString>("mac");
    QTest::addColumn<QString>("logLine");
    QTest::addColumn<int>("logLevel");
    const QString first = QStringLiteral("192.0.2.10");
    const QString firstMac = QStringLiteral("02:00:00:00:0A:01");
    const QString second = QStringLiteral("198.51.100.20");
    const QString secondMac = QStringLiteral("02:00:00:00:0B:01");
    const QString defaultLine = QStringLiteral("[ getHostIp ] Return default ip");
    // With no address at all the result is false, ip and mac are emptied, and the failure is
    // logged as critical.
    QTest::newRow("no address") << int(NoInterface) << "198.51.100.1" << int(NoPort) << int(FullCall)
                                << false << "" << "" << "[ getHostIp ] Get local ip failed" << int(QtCriticalMsg);
    QTest::newRow("one address") << int(OneAddress) << "198.51.100.1" << int(NoPort) << int(FullCall)
                                 << true << first << firstMac << "[ getHostIp ] Only got one ip" << int(QtInfoMsg);
    QTest::newRow("server in second subnet")
        << int(TwoAddresses) << "198.51.100.1" << int(NoPort) << int(FullCall) << true << second
        << secondMac << "[ getHostIp ] InSubnet, ip = \"198.51.100.20\"" << int(QtDebugMsg);
    QTest::newRow("server in no subnet") << int(TwoAddresses) << "203.0.113.5" << int(NoPort) << int(FullCall)
                                         << true << first << firstMac << defaultLine << int(QtInfoMsg);
    QTest::newRow("no server") << int(TwoAddresses) << "" << int(ListeningPort) << int(FullCall) << true
                               << first << firstMac << defaultLine << int(QtInfoMsg);
    // localhost is a name, not an address, so it is never in a subnet and the default is returned.
    QTest::newRow("host name never in a subnet")
        << int(TwoAddresses) << "localhost" << int(NoPort) << int(FullCall) << true << first << firstMac
        << defaultLine << int(QtInfoMsg);
    QTest::newRow("first reaching the server")
        << int(TwoAddresses) << "127.0.0.1" << int(ListeningPort) << int(FullCall) << true << first
        << firstMac << "[ getHostIp ] TcpSocket Connected, ip = \"192.0.2.10\"" << int(QtDebugMsg);
    // The first address can't be bound without its local route, so the connection comes from the
    // second.
    QTest::newRow("first cannot bind, second connects")
        << int(TwoAddressesFirstUnbindable) << "127.0.0.1" << int(ListeningPort) << int(FullCall) << true
        << second << secondMac << "[ getHostIp ] TcpSocket Connected, ip = \"198.51.100.20\"" << int(QtDebugMsg);
    QTest::newRow("no connection") << int(TwoAddresses) << "127.0.0.1" << int(ClosedPort) << int(FullCall)
                                   << true << first << firstMac << defaultLine << int(QtInfoMsg);
    QTest::newRow("by subnet, in second subnet")
        << int(TwoAddresses) << "198.51.100.1" << int(NoPort) << int(BySubnetCall) << true << second
        << secondMac << "[ getHostIp ] InSubnet, ip = \"198.51.100.20\"" << int(QtDebugMsg);
    // getHostIpBySubnet makes no connection, so a listening server outside both subnets still
    // gives the default.
    QTest::newRow("by subnet never connects")
        << int(TwoAddresses) << "127.0.0.1" << int(ListeningPort) << int(BySubnetCall) << true << first
        << firstMac << defaultLine << int(QtInfoMsg);
    QTest::newRow("default") << int(TwoAddresses) << "" << int(NoPort) << int(DefaultCall) << true << first
                             << firstMac << defaultLine << int(QtInfoMsg);
}

void NamespaceChecks::getHostIp_choosesLocalAddressForServer()
{
    QFETCH(int, layout);
    QFETCH(QString, server);
    QFETCH(int, port);
    QFETCH(int, call);
    QFETCH(bool, found);
    QFETCH(QString, ip);
    QFETCH(QString, mac);
    QFETCH(QString, logLine);
    QFETCH(int, logLevel);
    // init has flushed every address, so the layout alone decides which addresses exist.
    if (layout != NoInterface)
        QVERIFY(runIp(words("addr add 192.0.2.10/24 dev eth0")));
    if (layout == TwoAddresses || layout == TwoAddressesFirstUnbindable)
        QVERIFY(runIp(words("addr add 198.51.100.20/24 dev eth1")));
    // Without its local route the address stays on the interface, but no
    // socket can be bound to it.
    if (layout == TwoAddressesFirstUnbindable)
        QVERIFY(runIp(words("route del local 192.0.2.10 dev eth0 table local")));

    QTcpServer listener;
    QVERIFY(listener.listen(QHostAddress::LocalHost));
    quint16 serverPort = port == NoPort ? 0 : listener.serverPort();
    if (port == ClosedPort)
        listener.close();

    // Both outputs start as "stale", so rows expecting empty strings prove that a failed call
    // clears them.
    QString foundMac = QStringLiteral("stale");
    QString foundIp = QStringLiteral("stale");
    LogCapture log;
    bool result = false;
    if (call == FullCall)
        result = getHostIp(server, serverPort, foundMac, foundIp);
    else if (call == BySubnetCall)
        result = getHostIpBySubnet(server, foundMac, foundIp);
    else
        result = getDefaultHostIp(foundMac, foundIp);

    QCOMPARE(result, found);
    QCOMPARE(foundIp, ip);
    QCOMPARE(foundMac, mac);
    QVERIFY2(log.contains(QtMsgType(logLevel), logLine), qPrintable(log.lines().join(QLatin1Char('\n'))));
}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // QTEST_SET_MAIN_SOURCE_PATH does here what QTEST_GUILESS_MAIN would, because main is written
    // by hand. When namespaceVariable is set, this is the re-run inside the namespace and the
    // checks run. Otherwise the outer test creates the namespace and re-runs this binary there.
    QTEST_SET_MAIN_SOURCE_PATH
    if (qEnvironmentVariableIsSet(namespaceVariable)) {
        NamespaceChecks checks;
        return QTest::qExec(&checks, argc, argv);
    }
    TestNetworkUtilsNamespace test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_network_utils_namespace.moc"
