#include "fake_tools.h"
#include "overlay_layers.h"
#include "test_files.h"

#include <QtTest>

class TestOverlayLayers : public QObject
{
    Q_OBJECT

private slots:
    void overlayMounts_nameTheLayersTheKernelTook_data();
    void overlayMounts_nameTheLayersTheKernelTook();
};

// The overlays of the recorded table, in its order, each with the names of
// the directories its mount took: the tmpfs the table begins with is none.
void TestOverlayLayers::overlayMounts_nameTheLayersTheKernelTook_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QByteArray>("root");
    QTest::addColumn<QByteArray>("mountPoint");
    QTest::addColumn<QByteArrayList>("lowers");
    QTest::addColumn<QByteArray>("upper");
    // mount -t overlay overlay
    //   -o 'lowerdir=/mnt/l\:1:/mnt/l\\2,upperdir=/mnt/u\,1,workdir=/mnt/w1' '/mnt/view 1'
    QTest::newRow("escaped colon, backslash and comma")
        << 0 << QByteArray("/") << QByteArray("/mnt/view 1") << QByteArrayList{"/mnt/l:1", "/mnt/l\\2"}
        << QByteArray("/mnt/u,1");
    // mount -t overlay overlay -o 'lowerdir=/mnt/l3::/mnt/d\,1' /mnt/view3
    QTest::newRow("a data-only layer, read-only")
        << 1 << QByteArray("/") << QByteArray("/mnt/view3") << QByteArrayList{"/mnt/l3", "/mnt/d,1"}
        << QByteArray();
    // Through fsopen and fsconfig, each layer a string of its own:
    // lowerdir+ "/mnt/l:4", lowerdir+ "/mnt/l\5", datadir+ "/mnt/d,2",
    // upperdir "/mnt/u2".
    QTest::newRow("layers given one by one")
        << 2 << QByteArray("/") << QByteArray("/mnt/view2")
        << QByteArrayList{"/mnt/l:4", "/mnt/l\\5", "/mnt/d,2"} << QByteArray("/mnt/u2");
    // mount --bind '/mnt/view 1/sub' /mnt/bound
    QTest::newRow("a bound directory of the first")
        << 3 << QByteArray("/sub") << QByteArray("/mnt/bound") << QByteArrayList{"/mnt/l:1", "/mnt/l\\2"}
        << QByteArray("/mnt/u,1");
}

void TestOverlayLayers::overlayMounts_nameTheLayersTheKernelTook()
{
    QFETCH(int, index);
    const QVector<OverlayMount> overlays
        = overlayMounts(readFile(fixturePath(QStringLiteral("mountinfo/vm-debian12-overlays.txt"))));
    QCOMPARE(overlays.size(), 4);
    QTEST(overlays.at(index).root, "root");
    QTEST(overlays.at(index).mountPoint, "mountPoint");
    QTEST(overlays.at(index).lowers, "lowers");
    QTEST(overlays.at(index).upper, "upper");
}

QTEST_GUILESS_MAIN(TestOverlayLayers)
#include "test_overlay_layers.moc"
