#include "fake_tools.h"
#include "log_capture.h"
#include "private_mounts.h"
#include "qml_types.h"
#include "window_items.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// The window with the program's own QML types: the real facade runs its
// probes against recorded tool output and files, and reads a real settings
// file. The expected texts are those the recordings give on screen.
class TestWindowReal : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void window_showsWhatTheToolsReport();
    void window_showsWhatTheKernelAndReleaseFilesSay();

private:
    QTemporaryDir m_home;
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

} // namespace

void TestWindowReal::initTestCase()
{
    QVERIFY(m_home.isValid());
    qputenv("HOME", QFile::encodeName(m_home.path()));
    qunsetenv("XDG_CONFIG_HOME");
    const QString clientDir = m_home.filePath(QStringLiteral("Documents/Corvelle"));
    QVERIFY(QDir().mkpath(clientDir));
    // Port 1 on the loopback answers nobody, so the network row shows its fault.
    QFile settings(clientDir + QStringLiteral("/settings.ini"));
    QVERIFY(settings.open(QIODevice::WriteOnly));
    settings.write("[SERVERINFO]\nCURSERVERIP=127.0.0.1\nSERVERS\\size=1\n"
                   "SERVERS\\1\\SERVERIP=127.0.0.1\nSERVERS\\1\\SERVERPORT=1\n");
    settings.close();

    // An x86 terminal on which no one may use sudo, so that neither the
    // memory modules nor the processor's firmware speed can be read: the
    // kernel's figures stand. The memory probe reads its figures through `cat`.
    m_tools = std::make_unique<FakeTools>();
    m_tools->printFixture(QStringLiteral("lsb_release"), QStringLiteral("lsb_release/debian-12.txt"));
    m_tools->printFixture(QStringLiteral("cat"), QStringLiteral("meminfo/x86-thin-client.txt"));
    m_tools->printFixture(QStringLiteral("lsblk"), QStringLiteral("lsblk/x86-thin-client.txt"));
    m_tools->printFixture(QStringLiteral("df"), QStringLiteral("df/x86-thin-client.txt"));
    m_tools->failing(QStringLiteral("sudo"));

    registerQmlTypes();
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

QTEST_MAIN(TestWindowReal)
#include "test_window_real.moc"
