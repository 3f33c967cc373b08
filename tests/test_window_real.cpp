#include "disk.h"
#include "fake_tools.h"
#include "hexmir.h"
#include "log_capture.h"
#include "qml_types.h"
#include "window_items.h"

#include <QDir>
#include <QFile>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtTest>

// The window with the program's own QML types: the real facade runs its
// probes against recorded tool output and reads a real settings file.
class TestWindowReal : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void window_showsTheFacadesFindings();

private:
    QTemporaryDir m_home;
};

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

    registerQmlTypes();
}

void TestWindowReal::window_showsTheFacadesFindings()
{
    FakeTools tools;
    tools.printFixture(QStringLiteral("lsblk"), QStringLiteral("lsblk/vm-debian12.txt"));
    tools.printFixture(QStringLiteral("df"), QStringLiteral("df/vm-debian12.txt"));
    tools.failing(QStringLiteral("sudo"));

    LogCapture log;
    QQmlApplicationEngine engine;
    QQuickWindow *window = loadMainWindow(engine);
    QVERIFY2(window, qPrintable(log.lines().join(QLatin1Char('\n'))));
    auto *facade = window->findChild<Hexmir *>();
    QVERIFY(facade);
    const QList<QQuickItem *> rows = itemsWithProperty(window, "imageSource");
    QCOMPARE(rows.size(), 5);

    QCOMPARE(window->title(), QStringLiteral("硬件检测"));
    QCOMPARE(visibleTexts(rows.at(0)).mid(0, 2),
             (QStringList{"CPU", "本机：" + facade->cpuFrequency() + " GHz"}));
    QCOMPARE(visibleTexts(rows.at(1)).mid(0, 2),
             (QStringList{"内存", "本机：" + facade->memoryTotal() + " GB"}));
    QCOMPARE(visibleTexts(rows.at(2)),
             (QStringList{"网络", "客户端当前配置地址：127.0.0.1 : 1", "故障"}));
    QCOMPARE(visibleTexts(rows.at(4)), (QStringList{"系统", facade->os()}));

    QQmlListProperty<Disk> disks = facade->disks();
    QVERIFY(disks.count(&disks) > 0);
    QStringList diskTexts{QStringLiteral("磁盘")};
    for (int i = 0; i < disks.count(&disks); ++i) {
        const Disk *disk = disks.at(&disks, i);
        diskTexts << disk->partition()
                  << disk->availablecapability() + " GB / " + disk->capability() + " GB";
    }
    QTRY_COMPARE(visibleTexts(rows.at(3)), diskTexts);

    for (const QString &line : log.lines())
        QVERIFY2(!line.contains(QLatin1String("qrc:/qml/")), qPrintable(line));
}

QTEST_MAIN(TestWindowReal)
#include "test_window_real.moc"
