#include "blank_png.h"
#include "fake_tools.h"
#include "log_capture.h"
#include "private_mounts.h"
#include "qml_types.h"
#include "test_files.h"
#include "window_items.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include <unistd.h>

// The window with the program's own QML types: the real facade runs its
// probes against recorded tool output and files, and reads a real settings
// file. The expected texts are those the recordings give on screen.
class TestWindowReal : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void window_showsWhatTheToolsReport();
    void window_showsSaneFiguresOfAbsurdTools();
    void window_showsWhatTheKernelAndReleaseFilesSay();
    void system_showsAReleaseNameAsLongAsItsFileCut();
    void network_keepsItsVerdictInPlaceWhateverTheAddress_data();
    void network_keepsItsVerdictInPlaceWhateverTheAddress();
    void disks_showAnyNameAsPlainTextOnItsLine_data();
    void disks_showAnyNameAsPlainTextOnItsLine();

private:
    QString settingsPath() const;

    QTemporaryDir m_home;
    // What a partition name in markup could name as an image: a server that
    // must never be asked, and a small file that decodes to 576 MB.
    QTcpServer m_imageServer;
    QString m_hugeImage;
    // One machine for every window of the process: the memory total is
    // measured once, by the first window.
    std::unique_ptr<FakeTools> m_tools;
};

namespace {

void verifyNoQmlWarnings(const LogCapture &log)
{
    for (const QString &line : log.lines())
        QVERIFY2(!line.contains(QLatin1String("qrc:/qml/")), qPrintable(line));
}

// The memory the process holds now.
qint64 residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> pages = statm.readAll().split(' ');
    return pages.size() < 2 ? -1 : pages.at(1).toLongLong() * sysconf(_SC_PAGESIZE);
}

} // namespace

QString TestWindowReal::settingsPath() const
{
    return m_home.filePath(QStringLiteral("Documents/Corvelle/settings.ini"));
}

void TestWindowReal::initTestCase()
{
    QVERIFY(m_home.isValid());
    qputenv("HOME", QFile::encodeName(m_home.path()));
    qunsetenv("XDG_CONFIG_HOME");

    // An x86 terminal whose firmware lists two memory modules of 1e308 GB
    // each and no processor, so that neither the memory modules nor the
    // processor's firmware speed give a figure: the kernel's figures stand.
    // The memory probe reads its figures through `cat`.
    m_tools = std::make_unique<FakeTools>();
    m_tools->printFixture(QStringLiteral("lsb_release"), QStringLiteral("lsb_release/debian-12.txt"));
    m_tools->printFixture(QStringLiteral("cat"), QStringLiteral("meminfo/x86-thin-client.txt"));
    m_tools->printFixture(QStringLiteral("lsblk"), QStringLiteral("lsblk/x86-thin-client.txt"));
    m_tools->printFixture(QStringLiteral("df"), QStringLiteral("df/x86-thin-client.txt"));
    m_tools->passThrough(QStringLiteral("sudo"));
    m_tools->script(QStringLiteral("dmidecode"),
                    "[ \"$2\" = memory ] || exit 1\nexec /bin/cat '"
                        + QFile::encodeName(fixturePath(QStringLiteral("dmidecode/memory-absurd-modules.txt")))
                        + "'");

    registerQmlTypes();

    QVERIFY(m_imageServer.listen(QHostAddress::LocalHost));
    m_hugeImage = m_home.filePath(QStringLiteral("huge.png"));
    QVERIFY(writeBlankPng(m_hugeImage, 12000, 12000));
    QCOMPARE(QImageReader(m_hugeImage).size(), QSize(12000, 12000));
    QVERIFY(QFileInfo(m_hugeImage).size() < 4 * 1024 * 1024);
}

void TestWindowReal::init()
{
    // A request that a failed case left does not fail the next one.
    while (m_imageServer.hasPendingConnections())
        delete m_imageServer.nextPendingConnection();
    // Port 1 on the loopback answers nobody, so the network row shows its fault.
    writeFile(settingsPath(), "[SERVERINFO]\nCURSERVERIP=127.0.0.1\nSERVERS\\size=1\n"
                              "SERVERS\\1\\SERVERIP=127.0.0.1\nSERVERS\\1\\SERVERPORT=1\n");
}

void TestWindowReal::window_showsWhatTheToolsReport()
{
    LogCapture log;
    QQmlApplicationEngine engine;
    QQuickWindow *window = loadMainWindow(engine);
    QVERIFY2(window, qPrintable(log.lines().join(QLatin1Char('\n'))));
    const QList<QQuickItem *> rows = itemsWithProperty(window, "imageSource");
    QCOMPARE(rows.size(), 5);

    QCOMPARE(window->title(), QStringLiteral("硬件检测"));
    // MemTotal 8041128 kB.
    QCOMPARE(visibleTexts(rows.at(1)).mid(0, 2), (QStringList{"内存", "本机：7.7 GB"}));
    QCOMPARE(visibleTexts(rows.at(2)),
             (QStringList{"网络", "客户端当前配置地址：127.0.0.1 : 1", "故障"}));
    // Each mounted fixed partition: what remains of its size after the used
    // space, then its size. tmpfs, overlay and the removable stick are not shown.
    QTRY_COMPARE(visibleTexts(rows.at(3)),
                 (QStringList{"磁盘", "/dev/sda1", "454.0 GB / 465.8 GB", "/dev/sda2",
                              "1.0 GB / 1.0 GB", "/dev/sda3", "445.2 GB / 464.8 GB", "/dev/sda3",
                              "445.2 GB / 464.8 GB"}));
    verifyNoQmlWarnings(log);
}

// Tools giving figures no terminal has still give texts a person can read:
// the modules' sum beyond a double leaves the kernel's figure, and a partition
// that lsblk gives as 0 bytes with 11.8 GB used in it has nothing free.
void TestWindowReal::window_showsSaneFiguresOfAbsurdTools()
{
    FakeTools tools;
    tools.printFixture(QStringLiteral("lsblk"), QStringLiteral("lsblk/x86-partition-size-zero.txt"));
    LogCapture log;
    QQmlApplicationEngine engine;
    QQuickWindow *window = loadMainWindow(engine);
    QVERIFY2(window, qPrintable(log.lines().join(QLatin1Char('\n'))));
    const QList<QQuickItem *> rows = itemsWithProperty(window, "imageSource");
    QCOMPARE(rows.size(), 5);

    QCOMPARE(visibleTexts(rows.at(1)).mid(0, 2), (QStringList{"内存", "本机：7.7 GB"}));
    QTRY_COMPARE(visibleTexts(rows.at(3)),
                 (QStringList{"磁盘", "/dev/sda1", "0.0 GB / 0.0 GB", "/dev/sda2",
                              "1.0 GB / 1.0 GB", "/dev/sda3", "445.2 GB / 464.8 GB", "/dev/sda3",
                              "445.2 GB / 464.8 GB"}));
    verifyNoQmlWarnings(log);
}

// The processor's frequency and the release are read from files of fixed
// names, so recorded ones are bound over them.
void TestWindowReal::window_showsWhatTheKernelAndReleaseFilesSay()
{
    if (!PrivateMounts::available())
        QSKIP("needs root: mounts in a mount namespace of the test's own");
    PrivateMounts mounts;
    QVERIFY2(!QFileInfo::exists(QStringLiteral("/etc/mirtane-version")),
             "this machine runs the terminal's own system, whose name replaces the release");
    QVERIFY2(mounts.bindFixture(QStringLiteral("cpuinfo/x86-vm-epyc.txt"),
                                QStringLiteral("/proc/cpuinfo")),
             qPrintable(mounts.error()));
    QVERIFY2(mounts.bindFixture(QStringLiteral("os-release/ubuntu-18.04.txt"),
                                QStringLiteral("/etc/os-release")),
             qPrintable(mounts.error()));
    // The virtual machine's lscpu lists no frequency.
    FakeTools tools;
    tools.printFixture(QStringLiteral("lscpu"), QStringLiteral("lscpu/x86-vm-epyc.txt"));

    LogCapture log;
    QQmlApplicationEngine engine;
    QQuickWindow *window = loadMainWindow(engine);
    QVERIFY2(window, qPrintable(log.lines().join(QLatin1Char('\n'))));
    const QList<QQuickItem *> rows = itemsWithProperty(window, "imageSource");
    QCOMPARE(rows.size(), 5);

    // "cpu MHz : 2096.013" on every processor.
    QCOMPARE(visibleTexts(rows.at(0)).mid(0, 2), (QStringList{"CPU", "本机：2.1 GHz"}));
    // PRETTY_NAME, then VERSION_ID "18.04" as four numbers.
    QCOMPARE(visibleTexts(rows.at(4)), (QStringList{"系统", "Ubuntu 18.04.6 LTS 18.4.0 build 0"}));
    verifyNoQmlWarnings(log);
}

// A release file as large as its reader takes, nearly all of it the name:
// the row gets the name's first 4 KiB, on its one line.
void TestWindowReal::system_showsAReleaseNameAsLongAsItsFileCut()
{
    if (!PrivateMounts::available())
        QSKIP("needs root: a release file mounted at /etc/os-release");
    QVERIFY2(!QFileInfo::exists(QStringLiteral("/etc/mirtane-version")),
             "this machine runs the terminal's own system, whose name replaces the release");
    const QByteArray name = "Example " + QByteArray((1 << 20) - 64, 'x');
    const QString release = m_home.filePath(QStringLiteral("os-release"));
    writeFile(release, "NAME=Example\nPRETTY_NAME=\"" + name + "\"\nVERSION_ID=\"2.1\"\n");
    PrivateMounts mounts;
    QVERIFY2(mounts.bind(release, QStringLiteral("/etc/os-release")), qPrintable(mounts.error()));

    LogCapture log;
    QQmlApplicationEngine engine;
    QQuickWindow *window = loadMainWindow(engine);
    QVERIFY2(window, qPrintable(log.lines().join(QLatin1Char('\n'))));
    QQuickItem *row = itemsWithProperty(window, "imageSource").value(4);
    QVERIFY(row);
    QVERIFY(drawFrame(window));
    const QString shown = QString::fromLatin1(name.left(4096)) + QStringLiteral(" 2.1.0 build 0");
    QCOMPARE(visibleTexts(row), (QStringList{QStringLiteral("系统"), shown}));
    QVERIFY(visibleTextItem(row, shown)->property("truncated").toBool());
    verifyNoQmlWarnings(log);
}

void TestWindowReal::network_keepsItsVerdictInPlaceWhateverTheAddress_data()
{
    QTest::addColumn<bool>("english");
    // The current server's address as the settings file holds it, with
    // QSettings' escapes, and as the window should show it.
    QTest::addColumn<QByteArray>("configured");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("elided");

    const QByteArray name80 =
            "inspection-gateway-primary.branch-office-north.example-corporation-network.local";
    const QByteArray name300 = QByteArray("very-long-server-name-").repeated(14).left(300);
    const QString chinese = QStringLiteral("客户端当前配置的服务器地址是一个非常非常长的中文名称没有任何空格或者"
                                           "标点符号用来检查窗口是否会把它截断而不是把故障提示推出窗口之外再加一些字");
    struct Address
    {
        const char *name;
        QByteArray configured;
        QString shown;
        bool elided;
    };
    const Address addresses[] = {
        {"English name of 80 characters", name80, QString::fromLatin1(name80), true},
        {"name of 300 characters", name300, QString::fromLatin1(name300), true},
        {"escaped newlines", "evil\\n\\n\\n\\nSPOOF", QStringLiteral("evil    SPOOF"), false},
        // Tab, C0, DEL, C1, the line and paragraph separators, CR, VT, NUL, ESC.
        {"other control characters",
         "a\\tb\\x01 c\\x7f d\\x85 e\\x9f f\\x2028 g\\x2029 h\\r\\v\\0\\x1b[31mi",
         QStringLiteral("a b  c  d  e  f  g  h    [31mi"), false},
        {"rich-text markup", "<h1>x</h1>", QStringLiteral("<h1>x</h1>"), false},
        // The bidirectional marks, embeddings, overrides and isolates.
        {"bidirectional controls",
         "10.0.0.5\\x61c\\x200e\\x200f\\x202a\\x202b\\x202c\\x202d\\x202e\\x2066\\x2067\\x2068\\x2069",
         QStringLiteral("10.0.0.5            "), false},
        {"unbroken Chinese text", chinese.toUtf8(), chinese, true},
    };
    QCOMPARE(name80.size(), 80);
    QCOMPARE(chinese.size(), 70);
    for (const bool english : {false, true}) {
        for (const Address &address : addresses) {
            QTest::addRow("%s, %s", address.name, english ? "English" : "Chinese")
                    << english << address.configured << address.shown << address.elided;
        }
    }
}

// The address is configured by hand, so it may be any text; the row shows it
// on its one line and the verdict beside it stays where it always is. No
// server entry matches these addresses, so no worker is asked to reach them.
void TestWindowReal::network_keepsItsVerdictInPlaceWhateverTheAddress()
{
    QFETCH(bool, english);
    QFETCH(QByteArray, configured);
    QFETCH(QString, shown);
    QFETCH(bool, elided);
    const std::unique_ptr<EnglishInterface> language(english ? new EnglishInterface : nullptr);
    QVERIFY(!language || language->isInstalled());
    const QString label = english ? QStringLiteral("Client current configuration address：")
                                  : QStringLiteral("客户端当前配置地址：");
    const QString verdict = english ? QStringLiteral("malfunction") : QStringLiteral("故障");

    LogCapture log;
    writeFile(settingsPath(), "[SERVERINFO]\nCURSERVERIP=10.0.0.5\n");
    QQmlApplicationEngine engine;
    QQuickWindow *window = loadMainWindow(engine);
    QVERIFY2(window, qPrintable(log.lines().join(QLatin1Char('\n'))));
    QQuickItem *row = itemsWithProperty(window, "imageSource").value(2);
    QObject *facade = objectsOfClass(window, "Hexmir").value(0);
    QVERIFY(row && facade);
    QVERIFY(drawFrame(window));
    const QQuickItem *shortLine = visibleTextItem(row, label + QStringLiteral("10.0.0.5 : "));
    QVERIFY2(shortLine, qPrintable(visibleTexts(row).join(QLatin1Char('|'))));
    QVERIFY(!shortLine->property("truncated").toBool());
    const QRectF shortLinePlace = sceneRect(shortLine);
    const QRectF verdictAsUsual = warningPlace(row, verdict);
    QVERIFY(!verdictAsUsual.isEmpty());

    writeFile(settingsPath(), "[SERVERINFO]\nCURSERVERIP=" + configured + "\n");
    QVERIFY(QMetaObject::invokeMethod(facade, "update"));
    QVERIFY(drawFrame(window));

    QCOMPARE(warningPlace(row, verdict), verdictAsUsual);
    const QQuickItem *line = visibleTextItem(row, label + shown + QStringLiteral(" : "));
    QVERIFY2(line, qPrintable(visibleTexts(row).join(QLatin1Char('|'))));
    const QRectF rowPlace = sceneRect(row);
    QVERIFY(verdictAsUsual.top() >= rowPlace.top() && verdictAsUsual.bottom() <= rowPlace.bottom());
    QVERIFY(verdictAsUsual.left() >= 0 && verdictAsUsual.right() <= window->width());
    const QString misplaced = misplacedLine(line, shortLinePlace, verdictAsUsual.left());
    QVERIFY2(misplaced.isEmpty(), qPrintable(misplaced));
    QCOMPARE(line->property("truncated").toBool(), elided);
    // The worker is handed the address as configured: only the window mends it.
    QSettings settings(settingsPath(), QSettings::IniFormat);
    settings.setIniCodec("UTF-8");
    const QObject *server = facade->property("serverinfo").value<QObject *>();
    QVERIFY(server);
    QCOMPARE(server->property("ip").toString(),
             settings.value(QStringLiteral("SERVERINFO/CURSERVERIP")).toString());
    verifyNoQmlWarnings(log);
}

void TestWindowReal::disks_showAnyNameAsPlainTextOnItsLine_data()
{
    // The kernel name of a partition as lsblk and df print it (their columns
    // are parted by blanks, so a name holds none), and as the row shows it.
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("elided");
    // Whether the name asks the image server for a picture.
    QTest::addColumn<bool>("namesServer");

    const QByteArray server = "http://127.0.0.1:" + QByteArray::number(m_imageServer.serverPort());
    const QByteArray image = "file://" + QFile::encodeName(m_hugeImage);
    const QByteArray name300 = "sda1" + QByteArray("-partition").repeated(30).left(296);
    QTest::newRow("markup") << QByteArray("sda1<br><br><h1>HEADING</h1>")
                            << QStringLiteral("sda1<br><br><h1>HEADING</h1>") << false << false;
    QTest::newRow("image from a server")
            << "sda1<img\vsrc=\"" + server + "/x.png\">"
            << QStringLiteral("sda1<img src=\"%1/x.png\">").arg(QLatin1String(server)) << false << true;
    QTest::newRow("huge local image")
            << "sda1<img\vsrc=\"" + image + "\">"
            << QStringLiteral("sda1<img src=\"%1\">").arg(QFile::decodeName(image)) << false << false;
    QTest::newRow("name of 300 characters") << name300 << QString::fromLatin1(name300) << true << false;
    // SOH, ESC, DEL, a C1 control, the line separator, VT, FF, CR.
    QTest::newRow("control characters")
            << QByteArray("sda1\x01" "a\x1b[31mb\x7f" "c\xc2\x85" "d\xe2\x80\xa8" "e\vf\fg\rh")
            << QStringLiteral("sda1 a [31mb c d e f g h") << false << false;
    // The bidirectional marks, embeddings, overrides and isolates, each of
    // which would draw the rest of the name in another order.
    QTest::newRow("bidirectional controls")
            << QStringLiteral("sda1\u061c" "1\u200e" "2\u200f" "3\u202a" "4\u202b" "5\u202c" "6\u202d"
                              "7\u202e" "8\u2066" "9\u2067" "10\u2068" "11\u2069" "12").toUtf8()
            << QStringLiteral("sda1 1 2 3 4 5 6 7 8 9 10 11 12") << false << false;
}

// Partition names come from the tools, so they may be any text without
// blanks; the row draws each as it stands on the line where a name always
// stands, and nothing the name says is fetched, decoded or laid out.
void TestWindowReal::disks_showAnyNameAsPlainTextOnItsLine()
{
    QFETCH(QByteArray, name);
    QFETCH(QString, shown);
    QFETCH(bool, elided);
    QFETCH(bool, namesServer);

    LogCapture log;
    QQmlApplicationEngine engine;
    QQuickWindow *window = loadMainWindow(engine);
    QVERIFY2(window, qPrintable(log.lines().join(QLatin1Char('\n'))));
    QQuickItem *row = itemsWithProperty(window, "imageSource").value(3);
    QObject *facade = objectsOfClass(window, "Hexmir").value(0);
    QVERIFY(row && facade);
    QVERIFY(drawFrame(window));
    const QString capacity = QStringLiteral("454.0 GB / 465.8 GB");
    const QQuickItem *usualName = visibleTextItem(row, QStringLiteral("/dev/sda1"));
    const QQuickItem *usualCapacity = visibleTextItem(row, capacity);
    QVERIFY2(usualName && usualCapacity, qPrintable(visibleTexts(row).join(QLatin1Char('|'))));
    const QRectF namePlace = sceneRect(usualName);
    const QRectF capacityPlace = sceneRect(usualCapacity);
    const qint64 residentBefore = residentBytes();
    QVERIFY(residentBefore > 0);

    // The fixture's first partition under the new name.
    FakeTools tools;
    const QString lsblk = m_home.filePath(QStringLiteral("lsblk.txt"));
    const QString df = m_home.filePath(QStringLiteral("df.txt"));
    writeFile(lsblk, name + " 500107862016 / 0\n");
    writeFile(df, "Filesystem     1K-blocks     Used Available Use% Mounted on\n/dev/" + name
                          + " 56411084 12345678  41331200  23% /\n");
    tools.script(QStringLiteral("lsblk"), "exec /bin/cat '" + QFile::encodeName(lsblk) + "'");
    tools.script(QStringLiteral("df"), "exec /bin/cat '" + QFile::encodeName(df) + "'");
    QVERIFY(QMetaObject::invokeMethod(facade, "update"));
    QVERIFY(drawFrame(window));

    // Decoding the image would take 576 MB.
    const qint64 grown = residentBytes() - residentBefore;
    QVERIFY2(grown < 256 * 1024 * 1024, qPrintable(QStringLiteral("grew by %1 bytes").arg(grown)));
    // A request would be sent as soon as the name is laid out; the wait
    // leaves a busy machine time to send it.
    if (namesServer)
        QVERIFY(!QTest::qWaitFor([this] { return m_imageServer.hasPendingConnections(); }, 5000));
    QVERIFY(!m_imageServer.hasPendingConnections());

    const QString path = QStringLiteral("/dev/") + shown;
    QCOMPARE(visibleTexts(row), (QStringList{QStringLiteral("磁盘"), path, capacity}));
    const QQuickItem *line = visibleTextItem(row, path);
    QVERIFY(line);
    const qreal right = sceneRect(row).right();
    QString misplaced = misplacedLine(line, namePlace, right);
    QVERIFY2(misplaced.isEmpty(), qPrintable(misplaced));
    QCOMPARE(line->property("truncated").toBool(), elided);
    misplaced = misplacedLine(visibleTextItem(row, capacity), capacityPlace, right);
    QVERIFY2(misplaced.isEmpty(), qPrintable(misplaced));
    verifyNoQmlWarnings(log);
}

QTEST_MAIN(TestWindowReal)
#include "test_window_real.moc"
