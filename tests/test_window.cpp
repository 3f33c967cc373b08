/*
 * Loads the main window's QML against fake C++ objects registered under the Hexmir and Themes
 * names, then checks the window through its items: frame and sizes, the five finding rows,
 * warnings at thresholds, network status, how long or unusual texts stay on one line, what is
 * drawn outside each line, the refresh timer, the close button and dragging. LoadedWindow loads
 * the window and finds the rows; each test then changes the fake's properties, draws a frame and
 * compares texts, item geometry or screen grabs.
 */
#include "log_capture.h"
#include "theme_object.h"
#include "window_items.h"

#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlExpression>
#include <QQmlListProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QSettings>
#include <QtEndian>
#include <QtQml>
#include <QtTest>

#include <memory>

// The window's documents are tested against facade objects whose values the
// test decides, registered under the names the documents import.
class FakeServerInfo : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString ip MEMBER ip NOTIFY serverInfoChanged)
    Q_PROPERTY(QString port MEMBER port NOTIFY serverInfoChanged)
    Q_PROPERTY(bool available MEMBER available NOTIFY serverInfoChanged)

public:
    using QObject::QObject;

    // Plain members behind MEMBER properties: setProperty emits serverInfoChanged when the value
    // changes, while direct assignment emits nothing.
    QString ip = QStringLiteral("10.0.0.5");
    QString port = QStringLiteral("8443");
    bool available = true;

signals:
    void serverInfoChanged();
};

class FakeDisk : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString partition MEMBER partition CONSTANT)
    Q_PROPERTY(QString capability MEMBER capability CONSTANT)
    Q_PROPERTY(QString availablecapability MEMBER availablecapability CONSTANT)

public:
    // Values are fixed for the object's life; a new disk list replaces the objects, which are
    // parented to the fake so it deletes them.
    FakeDisk(const QString &partition, const QString &capability,
             const QString &availablecapability, QObject *parent)
        : QObject(parent)
        , partition(partition)
        , capability(capability)
        , availablecapability(availablecapability)
    {
    }

    QString partition;
    QString capability;
    QString availablecapability;
};

class FakeHexmir : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString memoryTotal MEMBER memoryTotal NOTIFY infoChanged)
    Q_PROPERTY(QString memoryRatio MEMBER memoryRatio NOTIFY infoChanged)
    Q_PROPERTY(QQmlListProperty<QObject> disks READ disks NOTIFY infoChanged)
    Q_PROPERTY(QString cpuFrequency MEMBER cpuFrequency NOTIFY infoChanged)
    Q_PROPERTY(QString os MEMBER os NOTIFY infoChanged)
    Q_PROPERTY(QObject *serverinfo READ serverinfo NOTIFY infoChanged)

public:
    // Starts with one disk, which gives the texts rows_showFindings expects for the disk row.
    explicit FakeHexmir(QObject *parent = nullptr)
        : QObject(parent)
    {
        setDisks({{QStringLiteral("/dev/sda1"), QStringLiteral("465.8"), QStringLiteral("453.5")}});
    }

    // QML gets a view on the same list, so a changed list reaches it only through infoChanged.
    QQmlListProperty<QObject> disks() { return QQmlListProperty<QObject>(this, &m_disks); }
    // The server info lives inside the fake, which keeps ownership of it.
    QObject *serverinfo() { return &server; }

    // Each entry: partition, capability, availablecapability.
    void setDisks(const QList<QStringList> &rows)
    {
        // Old disks are deleted before the new ones are built; each row needs at least three
        // entries for row.at.
        qDeleteAll(m_disks);
        m_disks.clear();
        for (const QStringList &row : rows)
            m_disks.append(new FakeDisk(row.at(0), row.at(1), row.at(2), this));
        emit infoChanged();
    }

    // Counts calls so the timer test can see the window's refresh reach the fake.
    Q_INVOKABLE void update() { ++updateCalls; }

    // The defaults produce the texts rows_showFindings expects; cpuFrequency 2.4, for one, shows
    // as 本机：2.4 GHz.
    QString memoryTotal = QStringLiteral("7.8");
    QString memoryRatio = QStringLiteral("0.46");
    QString cpuFrequency = QStringLiteral("2.4");
    QString os = QStringLiteral("Example OS 2.1 2.1.0 build 5");
    // Changes to it are announced by its own serverInfoChanged, not by infoChanged.
    FakeServerInfo server;
    int updateCalls = 0;

signals:
    void infoChanged();

private:
    QList<QObject *> m_disks;
};

namespace {

// Order of the finding rows as LoadedWindow finds them; RowCount is their number, five.
enum Row { CpuRow, MemoryRow, NetworkRow, DiskRow, SystemRow, RowCount };

const QString warningImage = QStringLiteral("qrc:/image/warning.png");

// The bidirectional marks, embeddings, overrides and isolates.
const char16_t bidirectionalControls[] = {0x061c, 0x200e, 0x200f, 0x202a, 0x202b, 0x202c,
                                          0x202d, 0x202e, 0x2066, 0x2067, 0x2068, 0x2069};

// Fields are initialised in declaration order, language, engine, window, facade, rows, and window
// needs the engine already built, so the fields' order must stay.
struct LoadedWindow
{
    // With english, an EnglishInterface exists before the QML loads, so bindings show English from
    // the start; without it the texts stay Chinese.
    explicit LoadedWindow(bool english)
        : language(english ? new EnglishInterface : nullptr)
        , window(loadMainWindow(engine))
        , facade(window ? window->findChild<FakeHexmir *>() : nullptr)
        , rows(window ? itemsWithProperty(window, "imageSource") : QList<QQuickItem *>())
    {
    }

    // False when loading failed, no fake exists in the window, the row count is not five, or
    // English was asked for but is not installed.
    bool isComplete() const
    {
        return window && facade && rows.size() == RowCount
                && (!language || language->isInstalled());
    }

    std::unique_ptr<EnglishInterface> language;
    QQmlApplicationEngine engine;
    QQuickWindow *window;
    FakeHexmir *facade;
    QList<QQuickItem *> rows;
};

// The first item with a processPositionChange property, or null when none.
QQuickItem *dragArea(QQuickWindow *window)
{
    return itemsWithProperty(window, "processPositionChange").value(0);
}

// Null unless exactly one object of the class exists, so a second button or list fails the lookup.
QQuickItem *onlyItemOfClass(QQuickWindow *window, const char *className)
{
    const QList<QObject *> found = objectsOfClass(window, className);
    return found.size() == 1 ? qobject_cast<QQuickItem *>(found.constFirst()) : nullptr;
}

// The item's centre in window coordinates, rounded to whole pixels.
QPoint centreOf(const QQuickItem *item)
{
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}


// What the window shows now, as the screen has it.
QImage windowPicture(QQuickWindow *window)
{
    // Grabbed from the screen rather than the scene graph, so it is what the window system shows.
    return window->screen()->grabWindow(window->winId()).toImage();
}

// Where `drawn` differs from `background`, outside `box`; empty when nowhere.
QString pixelsOutside(const QImage &drawn, const QImage &background, const QRect &box)
{
    // Both images must be the same size. Two differences at 5,1 and 9,9 outside box 0,0 4x4 give
    // "2 pixels outside 0,0 4x4, the first at 5,1".
    int count = 0;
    QPoint first;
    for (int y = 0; y < drawn.height(); ++y) {
        for (int x = 0; x < drawn.width(); ++x) {
            if (box.contains(x, y) || drawn.pixel(x, y) == background.pixel(x, y))
                continue;
            // Scanning row by row, the first difference found is the topmost, then leftmost.
            if (count++ == 0)
                first = QPoint(x, y);
        }
    }
    return count == 0 ? QString()
                      : QStringLiteral("%1 pixels outside %2,%3 %4x%5, the first at %6,%7")
                                .arg(count).arg(box.x()).arg(box.y()).arg(box.width())
                                .arg(box.height()).arg(first.x()).arg(first.y());
}

// The number of pixels in which the two pictures differ.
int differingPixels(const QImage &one, const QImage &other)
{
    // The bool comparison adds 1 for each differing pixel; both images must be the same size.
    int count = 0;
    for (int y = 0; y < one.height(); ++y) {
        for (int x = 0; x < one.width(); ++x)
            count += one.pixel(x, y) != other.pixel(x, y);
    }
    return count;
}

// A text item drawn as `line` is, at its place, but clipped by nothing.
QQuickItem *unclippedCopy(QQmlEngine &engine, QQuickWindow *window, const QQuickItem *line)
{
    // Built in the window's own engine so the copy renders as the window does; the empty URL means
    // the inline QML has no base location.
    QQmlComponent component(&engine);
    component.setData("import QtQuick 2.12\nText { textFormat: Text.PlainText; elide: Text.ElideRight;"
                      " verticalAlignment: Text.AlignTop }",
                      QUrl());
    auto *copy = qobject_cast<QQuickItem *>(component.create());
    if (!copy)
        return nullptr;
    // C++ ownership keeps the QML engine's garbage collector from deleting the copy; the caller
    // owns and deletes it.
    QQmlEngine::setObjectOwnership(copy, QQmlEngine::CppOwnership);
    // The visual parent puts the copy in the scene and z 1000 draws it over the line it copies;
    // the QObject parent ties it to the content item.
    copy->setParent(window->contentItem());
    copy->setParentItem(window->contentItem());
    copy->setZ(1000);
    // Text, font and colour come from the line, so the copy draws the same glyphs.
    for (const char *property : {"text", "font", "color"})
        copy->setProperty(property, line->property(property));
    const QRectF place = sceneRect(line);
    copy->setPosition(place.topLeft());
    copy->setSize(place.size());
    return copy;
}

} // namespace

class TestWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void resources_holdImagesAtTheirSizes_data();
    void resources_holdImagesAtTheirSizes();
    void resources_holdOneIconImageAndStyle();
    void frame_data();
    void frame();
    void rows_showFindings_data();
    void rows_showFindings();
    void warnings_followThresholds_data();
    void warnings_followThresholds();
    void network_followsAvailability_data();
    void network_followsAvailability();
    void system_showsAnyNameOnOneLine_data();
    void system_showsAnyNameOnOneLine();
    void rowLines_showAnyTextBesideTheWarning_data();
    void rowLines_showAnyTextBesideTheWarning();
    void disks_listEveryRow_data();
    void disks_listEveryRow();
    void outsideTexts_drawNothingOutsideTheirLines_data();
    void outsideTexts_drawNothingOutsideTheirLines();
    void timer_refreshesEveryTwoSeconds();
    void closeButton_closesWindow();
    void drag_movesWindowFromFreeSpotsOnly_data();
    void drag_movesWindowFromFreeSpotsOnly();
    void drag_restoresMaximisedWindowFirst();
};

// Registered before any window loads, so the QML finds both types when it is created.
void TestWindow::initTestCase()
{
    qmlRegisterType<ThemeObject>("Themes", 1, 0, "Themes");
    qmlRegisterType<FakeHexmir>("com.virtual.vdi", 1, 0, "Hexmir");
}

void TestWindow::resources_holdImagesAtTheirSizes_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QSize>("size");
    // Each row pairs a resource with its pixel size; the glyph rows share 18 by 18.
    QTest::newRow("window icon") << ":/image/hexmir.ico" << QSize(64, 64);
    QTest::newRow("title-bar logo") << ":/image/hexmir.png" << QSize(64, 64);
    QTest::newRow("close button") << ":/image/close-circle.svg" << QSize(9, 9);
    for (const char *glyph : {"hardware_cpu", "hardware-mem", "hardware_bw", "hardware-res",
                              "hardware-sys", "hardware-audio"})
        QTest::newRow(glyph) << QStringLiteral(":/image/%1.png").arg(QLatin1String(glyph)) << QSize(18, 18);
    QTest::newRow("badge default") << ":/image/discuss.png" << QSize(38, 38);
    QTest::newRow("warning") << ":/image/warning.png" << QSize(16, 16);
}

void TestWindow::resources_holdImagesAtTheirSizes()
{
    QFETCH(QString, path);
    QFETCH(QSize, size);
    const QImage image(path);
    QVERIFY2(!image.isNull(), qPrintable(path));
    QCOMPARE(image.size(), size);
    // Every image must also carry an alpha channel.
    QVERIFY(image.hasAlphaChannel());
}

void TestWindow::resources_holdOneIconImageAndStyle()
{
    QFile icon(QStringLiteral(":/image/hexmir.ico"));
    QVERIFY(icon.open(QIODevice::ReadOnly));
    // The icon's 6-byte directory header and first 16-byte entry, 22 bytes in all: offset 4 is the
    // image count, 6 and 7 the width and height, 12 the bit depth, little-endian as the ICO format
    // has them.
    const QByteArray header = icon.read(22);
    QCOMPARE(header.size(), 22);
    // One image in the directory, 64 by 64 at 32 bits per pixel.
    QCOMPARE(qFromLittleEndian<quint16>(header.constData() + 4), quint16(1));
    QCOMPARE(quint8(header.at(6)), quint8(64));
    QCOMPARE(quint8(header.at(7)), quint8(64));
    QCOMPARE(qFromLittleEndian<quint16>(header.constData() + 12), quint16(32));

    // The style file must hold only the Controls group, with Style set to Default.
    QSettings style(QStringLiteral(":/qtquickcontrols2.conf"), QSettings::IniFormat);
    QCOMPARE(style.childGroups(), QStringList{QStringLiteral("Controls")});
    QCOMPARE(style.value(QStringLiteral("Controls/Style")).toString(), QStringLiteral("Default"));
}

void TestWindow::frame_data()
{
    QTest::addColumn<bool>("english");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("closeTip");
    QTest::newRow("Chinese") << false << QStringLiteral("硬件检测") << QStringLiteral("关闭");
    QTest::newRow("English") << true << QStringLiteral("Hardware detection") << QStringLiteral("close");
}

void TestWindow::frame()
{
    QFETCH(bool, english);
    QFETCH(QString, title);
    QFETCH(QString, closeTip);
    LoadedWindow loaded(english);
    QVERIFY(loaded.isComplete());
    QQuickWindow *window = loaded.window;

    QVERIFY(window->isVisible());
    // The fixed window size; rows are 660 wide, so (740 - 660) / 2 = 40 pixels from the left edge
    // centres them.
    QCOMPARE(window->size(), QSize(740, 570));
    // The exact flag set, frameless with minimise and maximise hints.
    QCOMPARE(window->flags(), Qt::FramelessWindowHint | Qt::WindowMinMaxButtonsHint | Qt::Window);
    QCOMPARE(window->title(), title);
    // The first visible text and the first image of the content are the title and the logo.
    QCOMPARE(visibleTexts(window->contentItem()).value(0), title);
    QCOMPARE(visibleImageSources(window->contentItem()).value(0),
             QStringLiteral("qrc:/image/hexmir.png"));

    QQuickItem *closeButton = onlyItemOfClass(window, "QQuickToolButton");
    QVERIFY(closeButton);
    // ToolTip.text is an attached property, so it is read by evaluating an expression in the
    // button's QML context.
    QQmlExpression tip(qmlContext(closeButton), closeButton, QStringLiteral("ToolTip.text"));
    QCOMPARE(tip.evaluate().toString(), closeTip);

    // Every row is 660 wide; the disk row is 75 high and the others 70.
    const QList<QSize> rowSizes = {{660, 70}, {660, 70}, {660, 70}, {660, 75}, {660, 70}};
    for (int row = 0; row < RowCount; ++row) {
        const QQuickItem *item = loaded.rows.at(row);
        QCOMPARE(item->size().toSize(), rowSizes.at(row));
        QCOMPARE(qRound(item->mapToScene(QPointF()).x()), (740 - 660) / 2);
    }
}

void TestWindow::rows_showFindings_data()
{
    QTest::addColumn<bool>("english");
    QTest::addColumn<int>("row");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QString>("glyph");

    // Texts are what the window shows with the fake's defaults, exactly as written, including the
    // full-width colon.
    const QString os = QStringLiteral("Example OS 2.1 2.1.0 build 5");
    const QStringList disk = {QStringLiteral("/dev/sda1"), QStringLiteral("453.5 GB / 465.8 GB")};
    QTest::newRow("CPU, Chinese")
            << false << int(CpuRow) << QStringList{"CPU", "本机：2.4 GHz", "推荐：2.3 GHz以上"}
            << "hardware_cpu.png";
    QTest::newRow("CPU, English")
            << true << int(CpuRow) << QStringList{"CPU", "native：2.4 GHz", "recommend：2.3 GHzor more"}
            << "hardware_cpu.png";
    QTest::newRow("memory, Chinese")
            << false << int(MemoryRow) << QStringList{"内存", "本机：7.8 GB", "推荐：2 GB以上"}
            << "hardware-mem.png";
    QTest::newRow("memory, English")
            << true << int(MemoryRow) << QStringList{"RAM", "native：7.8 GB", "recommend：2 GBor more"}
            << "hardware-mem.png";
    QTest::newRow("network, Chinese")
            << false << int(NetworkRow)
            << QStringList{"网络", "状态：良好", "客户端当前配置地址：10.0.0.5 : 8443"}
            << "hardware_bw.png";
    QTest::newRow("network, English")
            << true << int(NetworkRow)
            << QStringList{"Network", "status：good", "Client current configuration address：10.0.0.5 : 8443"}
            << "hardware_bw.png";
    QTest::newRow("disks, Chinese")
            << false << int(DiskRow) << QStringList{"磁盘"} + disk << "hardware-res.png";
    QTest::newRow("disks, English")
            << true << int(DiskRow) << QStringList{"Disk"} + disk << "hardware-res.png";
    QTest::newRow("system, Chinese")
            << false << int(SystemRow) << QStringList{"系统", os} << "hardware_bw.png";
    QTest::newRow("system, English")
            << true << int(SystemRow) << QStringList{"Operating System", os} << "hardware_bw.png";
}

void TestWindow::rows_showFindings()
{
    QFETCH(bool, english);
    QFETCH(int, row);
    QFETCH(QStringList, texts);
    QFETCH(QString, glyph);
    LoadedWindow loaded(english);
    QVERIFY(loaded.isComplete());
    QQuickItem *item = loaded.rows.at(row);

    // QTRY because the texts fill in through bindings after loading; every row must also have the
    // same green background.
    QTRY_COMPARE(visibleTexts(item), texts);
    QCOMPARE(visibleImageSources(item), QStringList{QStringLiteral("qrc:/image/") + glyph});
    QCOMPARE(item->property("backgroundColor").value<QColor>(), QColor(QStringLiteral("#52c41a")));
}

void TestWindow::warnings_followThresholds_data()
{
    QTest::addColumn<bool>("english");
    QTest::addColumn<int>("row");
    QTest::addColumn<QByteArray>("property");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("warning");

    const QByteArray cpu("cpuFrequency");
    const QByteArray memory("memoryTotal");
    // The CPU row warns below 2.3 GHz and the memory row below 2 GB; 0.0, 0 and empty count as
    // low, while a text that is no number and 1.3e+02, which is 130, give no warning.
    QTest::newRow("CPU at 2.3") << false << int(CpuRow) << cpu << "2.3" << "";
    QTest::newRow("CPU at 2.2") << false << int(CpuRow) << cpu << "2.2" << "CPU主频低";
    QTest::newRow("CPU at 2.2, English") << true << int(CpuRow) << cpu << "2.2" << "Low CPU frequency";
    QTest::newRow("CPU not found") << false << int(CpuRow) << cpu << "0.0" << "CPU主频低";
    QTest::newRow("CPU empty") << false << int(CpuRow) << cpu << "" << "CPU主频低";
    QTest::newRow("CPU no number") << false << int(CpuRow) << cpu << "fast" << "";
    QTest::newRow("memory at 2") << false << int(MemoryRow) << memory << "2" << "";
    QTest::newRow("memory at 1.9") << false << int(MemoryRow) << memory << "1.9" << "内存过低";
    QTest::newRow("memory at 1.9, English")
            << true << int(MemoryRow) << memory << "1.9" << "Memory is too low";
    QTest::newRow("memory not measured") << false << int(MemoryRow) << memory << "0" << "内存过低";
    QTest::newRow("memory in exponent form") << false << int(MemoryRow) << memory << "1.3e+02" << "";
    QTest::newRow("memory no number") << false << int(MemoryRow) << memory << "n/a" << "";
}

void TestWindow::warnings_followThresholds()
{
    QFETCH(bool, english);
    QFETCH(int, row);
    QFETCH(QByteArray, property);
    QFETCH(QString, value);
    QFETCH(QString, warning);
    LoadedWindow loaded(english);
    QVERIFY(loaded.isComplete());
    QQuickItem *item = loaded.rows.at(row);

    // setProperty on the MEMBER property emits infoChanged, which the rows rebind to.
    QVERIFY(loaded.facade->setProperty(property.constData(), value));
    const QString unit = row == CpuRow ? QStringLiteral(" GHz") : QStringLiteral(" GB");
    // Waits until the second line ends in the new value and unit: cpuFrequency 2.2 gives 本机：2.2
    // GHz.
    QTRY_VERIFY(visibleTexts(item).value(1).endsWith(QStringLiteral("：") + value + unit));

    // With a warning, its image shows and its text is last; without one the row has only its three
    // texts.
    QCOMPARE(visibleImageSources(item).contains(warningImage), !warning.isEmpty());
    if (!warning.isEmpty())
        QCOMPARE(visibleTexts(item).constLast(), warning);
    else
        QCOMPARE(visibleTexts(item).size(), 3);
}

void TestWindow::network_followsAvailability_data()
{
    QTest::addColumn<bool>("english");
    QTest::addColumn<bool>("available");
    QTest::addColumn<QString>("ip");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QStringList>("texts");

    QTest::newRow("answers")
            << false << true << "10.0.0.5" << "8443"
            << QStringList{"网络", "状态：良好", "客户端当前配置地址：10.0.0.5 : 8443"};
    QTest::newRow("does not answer")
            << false << false << "10.0.0.5" << "8443"
            << QStringList{"网络", "客户端当前配置地址：10.0.0.5 : 8443", "故障"};
    QTest::newRow("does not answer, English")
            << true << false << "10.0.0.5" << "8443"
            << QStringList{"Network", "Client current configuration address：10.0.0.5 : 8443",
                           "malfunction"};
    // Empty ip and port still print the separator, leaving "： : ".
    QTest::newRow("no server configured")
            << false << false << "" << "" << QStringList{"网络", "客户端当前配置地址： : ", "故障"};
    // An address ending in a bidirectional control, which would draw the
    // port after it in reverse: the control shows as a blank.
    for (const char16_t control : bidirectionalControls) {
        // Each of the twelve controls gets a row; the shown address has one blank in its place
        // before " : 8443".
        QTest::addRow("address ending in U+%04X", unsigned(control))
                << false << false << QStringLiteral("10.0.0.5") + QChar(control) << "8443"
                << QStringList{"网络", "客户端当前配置地址：10.0.0.5  : 8443", "故障"};
    }
}

void TestWindow::network_followsAvailability()
{
    QFETCH(bool, english);
    QFETCH(bool, available);
    QFETCH(QString, ip);
    QFETCH(QString, port);
    QFETCH(QStringList, texts);
    LoadedWindow loaded(english);
    QVERIFY(loaded.isComplete());
    QQuickItem *item = loaded.rows.at(NetworkRow);

    // Only the server object's own signal tells the window about these.
    FakeServerInfo &server = loaded.facade->server;
    // Flipping available first makes the last write a change, so serverInfoChanged is emitted even
    // when available ends where it began; ip and port are announced by the same signal.
    server.setProperty("available", !available);
    server.setProperty("ip", ip);
    server.setProperty("port", port);
    server.setProperty("available", available);

    QTRY_COMPARE(visibleTexts(item), texts);
    // The warning image shows exactly when the server is not available.
    QCOMPARE(visibleImageSources(item).contains(warningImage), !available);
}

void TestWindow::system_showsAnyNameOnOneLine_data()
{
    // A short name in the same script stands first, where the long one must
    // stand after it: lines of Chinese text are a pixel taller.
    QTest::addColumn<QString>("shortName");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("elided");

    const QString english = QStringLiteral("Example OS 2.1 2.1.0 build 5");
    // "Example Terminal OS " is 20 characters, so 15 repeats give 300.
    const QString english300 = QStringLiteral("Example Terminal OS ").repeated(15);
    const QString chinese = QStringLiteral("示例终端操作系统");
    QTest::newRow("300 characters") << english << english300 << english300 << true;
    QTest::newRow("unbroken Chinese text")
            << chinese << chinese.repeated(8) << chinese.repeated(8) << true;
    QTest::newRow("control characters")
            << english << QStringLiteral("Example\tOS\n2.1\r\n\u2028build\u0085\u007f5")
            << QStringLiteral("Example OS 2.1   build  5") << false;
    // Markup is shown as literal text, not rendered.
    QTest::newRow("rich-text markup")
            << english << QStringLiteral("<h1>Example</h1> OS") << QStringLiteral("<h1>Example</h1> OS")
            << false;
    QString bidirectional = QStringLiteral("Example OS");
    for (const char16_t control : bidirectionalControls)
        bidirectional += QChar(control) + QStringLiteral("1");
    // Each control shows as a blank before its 1.
    QTest::newRow("bidirectional controls")
            << english << bidirectional << QStringLiteral("Example OS 1 1 1 1 1 1 1 1 1 1 1 1") << false;
}

// The release names itself; whatever it says stays on the row's one line.
void TestWindow::system_showsAnyNameOnOneLine()
{
    QFETCH(QString, shortName);
    QFETCH(QString, name);
    QFETCH(QString, shown);
    QFETCH(bool, elided);
    LoadedWindow loaded(false);
    QVERIFY(loaded.isComplete());
    QQuickItem *row = loaded.rows.at(SystemRow);
    // The short name fixes the line's usual place; the long name must keep that place up to the
    // row's right edge, as misplacedLine checks.
    QVERIFY(loaded.facade->setProperty("os", shortName));
    QVERIFY(drawFrame(loaded.window));
    const QQuickItem *usual = visibleTextItem(row, shortName);
    QVERIFY(usual);
    QVERIFY(!usual->property("truncated").toBool());
    const QRectF usualPlace = sceneRect(usual);

    QVERIFY(loaded.facade->setProperty("os", name));
    QVERIFY(drawFrame(loaded.window));
    const QQuickItem *line = visibleTextItem(row, shown);
    QVERIFY2(line, qPrintable(visibleTexts(row).join(QLatin1Char('|'))));
    const QString misplaced = misplacedLine(line, usualPlace, sceneRect(row).right());
    QVERIFY2(misplaced.isEmpty(), qPrintable(misplaced));
    // Only the over-long names are elided.
    QCOMPARE(line->property("truncated").toBool(), elided);
}

void TestWindow::rowLines_showAnyTextBesideTheWarning_data()
{
    QTest::addColumn<bool>("english");
    QTest::addColumn<QByteArray>("line");
    // A short text in the same script stands first, where the long one must
    // stand after it: lines of Chinese text are a pixel taller.
    QTest::addColumn<QString>("shortText");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("elided");

    const QString english300 = QStringLiteral("Example Terminal OS ").repeated(15);
    // Eight Chinese characters repeated 8 times: 64 characters without a break.
    const QString chinese = QStringLiteral("示例终端操作系统").repeated(8);
    QString bidirectional = QStringLiteral("x");
    for (const char16_t control : bidirectionalControls)
        bidirectional += QChar(control) + QStringLiteral("1");
    struct Text
    {
        const char *name;
        QString shortText;
        QString text;
        QString shown;
        bool elided;
    };
    const Text texts[] = {
        {"300 characters", QStringLiteral("Example"), english300, english300, true},
        {"unbroken Chinese text", QStringLiteral("示例"), chinese, chinese, true},
        {"control characters", QStringLiteral("x"), QStringLiteral("a\tb\n\u0000c\u001b\u007fd\u0085\u009fe\u2028\u2029f"),
         QStringLiteral("a b  c  d  e  f"), false},
        {"bidirectional controls", QStringLiteral("x"), bidirectional, QStringLiteral("x 1 1 1 1 1 1 1 1 1 1 1 1"), false},
        {"rich-text markup", QStringLiteral("x"), QStringLiteral("<h1>x</h1><br>y"), QStringLiteral("<h1>x</h1><br>y"), false},
    };
    // 2 languages × 3 lines × 5 texts give 30 rows.
    for (const bool english : {false, true}) {
        for (const char *line : {"titleInfo", "localInfo", "recommendInfo"}) {
            for (const Text &text : texts) {
                QTest::addRow("%s, %s, %s", line, text.name, english ? "English" : "Chinese")
                        << english << QByteArray(line) << text.shortText << text.text << text.shown << text.elided;
            }
        }
    }
}

// Each line of a finding row, whatever it is given, stays on its one line
// beside the row's warning, which keeps its place: here the CPU row, whose
// warning is the widest.
void TestWindow::rowLines_showAnyTextBesideTheWarning()
{
    QFETCH(bool, english);
    QFETCH(QByteArray, line);
    QFETCH(QString, shortText);
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QFETCH(bool, elided);
    LoadedWindow loaded(english);
    QVERIFY(loaded.isComplete());
    QQuickItem *row = loaded.rows.at(CpuRow);
    const QString warning = english ? QStringLiteral("Low CPU frequency") : QStringLiteral("CPU主频低");
    // 2.2 is below the 2.3 threshold, so the warning shows throughout.
    QVERIFY(loaded.facade->setProperty("cpuFrequency", QStringLiteral("2.2")));
    // The line's text is written on the row item directly, replacing whatever it was bound to.
    QVERIFY(row->setProperty(line.constData(), shortText));
    QVERIFY(drawFrame(loaded.window));
    const QQuickItem *usual = visibleTextItem(row, shortText);
    QVERIFY2(usual, qPrintable(visibleTexts(row).join(QLatin1Char('|'))));
    const QRectF usualPlace = sceneRect(usual);
    const QRectF warningAsUsual = warningPlace(row, warning);
    QVERIFY(!warningAsUsual.isEmpty());

    QVERIFY(row->setProperty(line.constData(), text));
    QVERIFY(drawFrame(loaded.window));

    // The warning must not move, however wide the new text is.
    QCOMPARE(warningPlace(row, warning), warningAsUsual);
    const QQuickItem *shownLine = visibleTextItem(row, shown);
    QVERIFY2(shownLine, qPrintable(visibleTexts(row).join(QLatin1Char('|'))));
    const QString misplaced = misplacedLine(shownLine, usualPlace, warningAsUsual.left());
    QVERIFY2(misplaced.isEmpty(), qPrintable(misplaced));
    QCOMPARE(shownLine->property("truncated").toBool(), elided);
    // A line cut short takes all the room there is, up to the warning's
    // pixel.
    if (elided) {
        const qreal end = sceneRect(shownLine).right();
        // The elided line may end at most one pixel short of the warning's left edge.
        QVERIFY2(end > warningAsUsual.left() - 1,
                 qPrintable(QStringLiteral("ends at %1, the warning begins at %2")
                                    .arg(end).arg(warningAsUsual.left())));
    }
}

void TestWindow::disks_listEveryRow_data()
{
    QTest::addColumn<QList<QStringList>>("disks");
    QTest::addColumn<QStringList>("texts");
    // The texts cut short with an ellipsis.
    QTest::addColumn<QStringList>("elided");

    QTest::newRow("none") << QList<QStringList>() << QStringList{"磁盘"} << QStringList();
    QTest::newRow("one")
            << QList<QStringList>{{"/dev/nvme0n1p2", "233.1", "101.9"}}
            << QStringList{"磁盘", "/dev/nvme0n1p2", "101.9 GB / 233.1 GB"} << QStringList();
    // A negative free figure is shown as written, free space first and total second.
    QTest::newRow("two, in order")
            << QList<QStringList>{{"/dev/sda1", "465.8", "453.5"}, {"/dev/sdb1", "10.1", "-0.5"}}
            << QStringList{"磁盘", "/dev/sda1", "453.5 GB / 465.8 GB", "/dev/sdb1",
                           "-0.5 GB / 10.1 GB"}
            << QStringList();
    // Six rows of the usual width: the last two lie past the row's end.
    QList<QStringList> six;
    QStringList sixTexts{"磁盘"};
    for (const char *name : {"/dev/sda1", "/dev/sda2", "/dev/sda3", "/dev/sdb1", "/dev/sdb2", "/dev/sdb3"}) {
        six.append({QLatin1String(name), "465.8", "453.5"});
        sixTexts << QLatin1String(name) << QStringLiteral("453.5 GB / 465.8 GB");
    }
    QTest::newRow("more than the row has room for") << six << sixTexts << QStringList();
    const QString name300 = QStringLiteral("/dev/") + QStringLiteral("disk-by-label-").repeated(21).left(295);
    QTest::newRow("name of 300 characters")
            << QList<QStringList>{{name300, "465.8", "453.5"}}
            << QStringList{"磁盘", name300, "453.5 GB / 465.8 GB"} << QStringList{name300};
    // 300 nines, a figure no line can hold, so it must be elided.
    const QString figure300 = QStringLiteral("9").repeated(300);
    QTest::newRow("figure of 300 digits")
            << QList<QStringList>{{"/dev/sda1", "465.8", figure300}}
            << QStringList{"磁盘", "/dev/sda1", figure300 + " GB / 465.8 GB"}
            << QStringList{figure300 + " GB / 465.8 GB"};
    // Markup shows as typed and the newline as one blank.
    QTest::newRow("figures in markup, with a line break")
            << QList<QStringList>{{"/dev/sda1", "<h1>465.8</h1>", "<b>453.5</b>\n<br>x"}}
            << QStringList{"磁盘", "/dev/sda1", "<b>453.5</b> <br>x GB / <h1>465.8</h1> GB"}
            << QStringList();
}

// Whatever the rows say and however many there are, each text stays on its
// one line and nothing of them is drawn outside the disk row.
void TestWindow::disks_listEveryRow()
{
    QFETCH(QList<QStringList>, disks);
    QFETCH(QStringList, texts);
    QFETCH(QStringList, elided);
    LoadedWindow loaded(false);
    QVERIFY(loaded.isComplete());
    QQuickItem *row = loaded.rows.at(DiskRow);

    // Replacing the list emits infoChanged, so the row rebuilds its list.
    loaded.facade->setDisks(disks);
    QTRY_COMPARE(visibleTexts(row), texts);
    QVERIFY(drawFrame(loaded.window));
    const QRectF rowPlace = sceneRect(row);
    const QList<QQuickItem *> lines = visibleItemsOfClass(row, "QQuickText");
    for (const QQuickItem *line : lines) {
        const QString text = line->property("text").toString();
        // Each text must take one line, lie inside the row wherever it draws anything, and be
        // elided only when the row's data lists it.
        QCOMPARE(line->property("lineCount").toInt(), 1);
        const QRectF drawn = drawnRect(line);
        QVERIFY2(drawn.isEmpty() || rowPlace.contains(drawn), qPrintable(text));
        QCOMPARE(line->property("truncated").toBool(), elided.contains(text));
    }
}

void TestWindow::outsideTexts_drawNothingOutsideTheirLines_data()
{
    // Which text: "release name", "address", "partition name" or "figure".
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("text");
    // Whether the text is a real one, which must be drawn whole.
    QTest::addColumn<bool>("real");

    struct Text
    {
        const char *name;
        QString text;
        bool real;
    };
    // Rows marked false pile up combining marks beyond what a real text holds; for them only the
    // confinement is checked.
    const Text texts[] = {
        {"eight acute accents on one letter", QStringLiteral("a") + QString(8, QChar(0x0332)), false},
        {"marks above and below", QStringLiteral("Ex") + QString(20, QChar(0x0308))
                                          + QString(20, QChar(0x0324)) + QStringLiteral("ample"),
         false},
        // Vietnamese capitals carry two marks, one above the other; here
        // composed and decomposed.
        {"Vietnamese", QStringLiteral("HỆ ĐIỀU HÀNH Việt Nam ẤỄỢ"), true},
        {"Vietnamese, decomposed",
         QStringLiteral("HE\u0323\u0302 ĐIE\u0302\u0300U HA\u0300NH Vie\u0323\u0302t Nam"), true},
        // Nukta, vowel sign and nasal mark on one consonant.
        {"Devanagari", QStringLiteral("हिन्दी ज़िंदगी श्रीकृष्ण"), true},
    };
    // Every text is tried in all four sources, then the marks below one letter in the two disk
    // sources: 4 × 5 + 2 = 22 rows.
    for (const char *source : {"release name", "address", "partition name", "figure"}) {
        for (const Text &text : texts)
            QTest::addRow("%s, %s", source, text.name) << source << text.text << text.real;
    }
    // Marks below a letter pile up in the smaller type of the disk list.
    const QString below = QStringLiteral("a") + QString(8, QChar(0x0323)) + QString(8, QChar(0x0325))
                          + QString(8, QChar(0x032d));
    for (const char *source : {"partition name", "figure"})
        QTest::addRow("%s, marks below one letter", source) << source << below << false;
}

// Whatever marks an outside text stacks on its letters, nothing of it is
// drawn over the row's title or a neighbouring line; a real name in a script
// that stacks marks is drawn whole.
void TestWindow::outsideTexts_drawNothingOutsideTheirLines()
{
    QFETCH(QString, source);
    QFETCH(QString, text);
    QFETCH(bool, real);
    LoadedWindow loaded(false);
    QVERIFY(loaded.isComplete());
    QQuickWindow *window = loaded.window;
    // The system row unless the source picks another.
    int row = SystemRow;
    QString shown = text;
    if (source == QLatin1String("release name")) {
        QVERIFY(loaded.facade->setProperty("os", text));
    } else if (source == QLatin1String("address")) {
        row = NetworkRow;
        loaded.facade->server.setProperty("ip", text);
        // The explicit emit makes the row reread the address even if setProperty saw no change.
        emit loaded.facade->server.serverInfoChanged();
        shown = QStringLiteral("客户端当前配置地址：") + text + QStringLiteral(" : 8443");
    } else if (source == QLatin1String("partition name")) {
        row = DiskRow;
        loaded.facade->setDisks({{text, "465.8", "453.5"}});
    } else {
        row = DiskRow;
        loaded.facade->setDisks({{"/dev/sda1", "465.8", text}});
        shown = text + QStringLiteral(" GB / 465.8 GB");
    }
    // Waits until the line with the expected text exists, printing the row's texts otherwise.
    QTRY_VERIFY2(visibleTextItem(loaded.rows.at(row), shown),
                 qPrintable(visibleTexts(loaded.rows.at(row)).join(QLatin1Char('|'))));
    QQuickItem *line = visibleTextItem(loaded.rows.at(row), shown);
    QVERIFY(drawFrame(window));
    // The window is grabbed with the line, then again with the line fully transparent; the
    // differing pixels are exactly what the line draws.
    const QImage drawn = windowPicture(window);

    line->setOpacity(0);
    QVERIFY(drawFrame(window));
    const QImage withoutLine = windowPicture(window);
    // The line must draw something, or the confinement check below would pass with nothing drawn.
    QVERIFY(differingPixels(drawn, withoutLine) > 0);
    // A line has its box and half the gap to the lines above and below it,
    // which are 4 pixels apart in the rows and 5 in the disk list.
    const QRect room = sceneRect(line).toAlignedRect().adjusted(0, -2, 0, 2);
    const QString outside = pixelsOutside(drawn, withoutLine, room);
    QVERIFY2(outside.isEmpty(), qPrintable(outside));

    // An unclipped copy drawn on top, with the line still transparent, must give the same picture:
    // any part of a glyph the window had clipped would show up as a difference.
    if (real) {
        // The unique_ptr deletes the copy at the end of this block, which its C++ ownership
        // allows.
        const std::unique_ptr<QQuickItem> copy(unclippedCopy(loaded.engine, window, line));
        QVERIFY(copy);
        QVERIFY(drawFrame(window));
        QCOMPARE(differingPixels(windowPicture(window), drawn), 0);
    }
}

void TestWindow::timer_refreshesEveryTwoSeconds()
{
    LoadedWindow loaded(false);
    QVERIFY(loaded.isComplete());

    // The drag area has a timer of its own.
    QList<QObject *> timers = objectsOfClass(loaded.window, "QQmlTimer");
    // The drag area's timer is its first child object; removing it leaves the one refresh timer.
    timers.removeOne(dragArea(loaded.window)->findChild<QObject *>());
    QCOMPARE(timers.size(), 1);
    QObject *timer = timers.constFirst();
    QCOMPARE(timer->property("interval").toInt(), 2000);
    QCOMPARE(timer->property("repeat").toBool(), true);
    QCOMPARE(timer->property("triggeredOnStart").toBool(), false);
    QCOMPARE(timer->property("running").toBool(), true);
    // No refresh before the first tick, since triggeredOnStart is false.
    QCOMPARE(loaded.facade->updateCalls, 0);

    // Emitting triggered directly runs the window's handler without waiting two seconds; it must
    // call update once.
    QVERIFY(QMetaObject::invokeMethod(timer, "triggered"));
    QCOMPARE(loaded.facade->updateCalls, 1);
}

void TestWindow::closeButton_closesWindow()
{
    LoadedWindow loaded(false);
    QVERIFY(loaded.isComplete());
    // Waits for exposure so the click reaches the button.
    QVERIFY(QTest::qWaitForWindowExposed(loaded.window));
    QQuickItem *closeButton = onlyItemOfClass(loaded.window, "QQuickToolButton");
    QVERIFY(closeButton);
    QCOMPARE(closeButton->size(), QSizeF(34, 34));

    // The capture starts before the click so the button's debug message is caught.
    LogCapture log;
    QTest::mouseClick(loaded.window, Qt::LeftButton, {}, centreOf(closeButton));
    QTRY_VERIFY(!loaded.window->isVisible());
    QVERIFY(log.contains(QtDebugMsg, QStringLiteral("close Button clicked ~!!!!")));
}

void TestWindow::drag_movesWindowFromFreeSpotsOnly_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<bool>("moves");
    // A free spot and a row's text start a drag; the close button and the disk list keep the press
    // for themselves.
    QTest::newRow("free spot") << "free spot" << true;
    QTest::newRow("row text") << "row text" << true;
    QTest::newRow("close button") << "close button" << false;
    QTest::newRow("disk list") << "disk list" << false;
}

void TestWindow::drag_movesWindowFromFreeSpotsOnly()
{
    QFETCH(QString, start);
    QFETCH(bool, moves);
    LoadedWindow loaded(false);
    QVERIFY(loaded.isComplete());
    QQuickWindow *window = loaded.window;
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QQuickItem *area = dragArea(window);
    QVERIFY(area);

    // 20,300 in window coordinates is the free spot.
    QPoint grab(20, 300);
    if (start == QLatin1String("row text"))
        grab = loaded.rows.at(CpuRow)->mapToScene(QPointF(70, 20)).toPoint();
    else if (start == QLatin1String("close button"))
        grab = centreOf(onlyItemOfClass(window, "QQuickToolButton"));
    else if (start == QLatin1String("disk list"))
        grab = centreOf(onlyItemOfClass(window, "QQuickListView"));

    const QPoint origin = window->position();
    const QPoint offset(30, 20);
    QTest::mouseMove(window, grab);
    QTest::mousePress(window, Qt::LeftButton, {}, grab);
    // The drag area must be pressed exactly when the window should move.
    QCOMPARE(area->property("pressed").toBool(), moves);
    // processPositionChange may turn true only after the press is handled, so it is awaited before
    // moving.
    if (moves)
        QTRY_VERIFY(area->property("processPositionChange").toBool());
    QTest::mouseMove(window, grab + offset);
    const QPoint expected = origin + (moves ? offset : QPoint());
    // From origin 100,100 an offset of 30,20 expects 130,120; a refused drag expects 100,100.
    QCOMPARE(window->position(), expected);
    // The pointer stays on the screen spot it was moved to.
    QTest::mouseRelease(window, Qt::LeftButton, {}, grab + offset - (expected - origin));
    QCOMPARE(window->position(), expected);
    QVERIFY(window->isVisible());
}

void TestWindow::drag_restoresMaximisedWindowFirst()
{
    LoadedWindow loaded(false);
    QVERIFY(loaded.isComplete());
    QQuickWindow *window = loaded.window;
    QQuickItem *area = dragArea(window);
    QVERIFY(area);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    window->showMaximized();
    QTRY_COMPARE(window->visibility(), QWindow::Maximized);
    // If the size has not changed within 5000 ms, maximising had no effect here and the test is
    // skipped.
    if (!QTest::qWaitFor([window] { return window->size() != QSize(740, 570); }, 5000))
        QSKIP("This platform does not maximise windows without a window manager.");
    const QSize maximised = window->size();

    // Ten pixels in from the right edge, at half the height.
    const QPoint grab(maximised.width() - 10, maximised.height() / 2);
    QTest::mouseMove(window, grab);
    QTest::mousePress(window, Qt::LeftButton, {}, grab);
    QTRY_VERIFY(area->property("processPositionChange").toBool());
    QTest::mouseMove(window, grab + QPoint(5, 5));
    // The first move must restore the window to normal and to its fixed size.
    QTRY_COMPARE(window->visibility(), QWindow::Windowed);
    QTRY_COMPARE(window->size(), QSize(740, 570));

    // The grab point keeps its place relative to the restored size.
    const QPointF scaled((grab.x() + 5) * 740.0 / maximised.width(),
                         (grab.y() + 5) * 570.0 / maximised.height());
    // On a 1480 by 1140 maximised window, grab 1470,570 moved by 5,5 becomes 1475,575, which
    // scales to 737.5,287.5.
    QCOMPARE(area->property("cursorX").toReal(), scaled.x());
    QCOMPARE(area->property("cursorY").toReal(), scaled.y());
    const QPoint restored = window->position();
    QTRY_VERIFY(area->property("processPositionChange").toBool());
    // A further move of 12,7 from the scaled grab point must move the restored window by the same
    // amount, within a pixel.
    const QPoint pointer = scaled.toPoint() + QPoint(12, 7);
    QTest::mouseMove(window, pointer);
    // The window's position is whole pixels.
    const QPointF moved = QPointF(window->position()) - QPointF(restored);
    const QPointF expected = QPointF(pointer) - scaled;
    QVERIFY2(qAbs(moved.x() - expected.x()) < 1 && qAbs(moved.y() - expected.y()) < 1,
             qPrintable(QStringLiteral("moved by %1,%2").arg(moved.x()).arg(moved.y())));
    // Released at the scaled point, ending the drag.
    QTest::mouseRelease(window, Qt::LeftButton, {}, scaled.toPoint());
}

// The window needs a GUI application object.
QTEST_MAIN(TestWindow)
#include "test_window.moc"
