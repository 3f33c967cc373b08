/*
 * Test helpers that load the application's main QML window and read what it shows. The finders
 * walk the visual item tree from a root, depth-first with each parent before its children, and
 * filter that list by class, visibility or declared property. The geometry helpers map item
 * rectangles into window coordinates, cutting them by clipping ancestors or joining icon and text.
 * EnglishInterface keeps a translator installed for its own lifetime.
 */
#include "window_items.h"

#include <QCoreApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTranslator>

QQuickWindow *loadMainWindow(QQmlApplicationEngine &engine)
{
    // A failed load does not throw. It leaves rootObjects empty, so the result is null, and so is
    // a root that is not a QQuickWindow.
    engine.load(QUrl(QStringLiteral("qrc:/qml/main.qml")));
    const QList<QObject *> roots = engine.rootObjects();
    return roots.isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(roots.constFirst());
}

EnglishInterface::EnglishInterface()
    : m_translator(new QTranslator)
{
    // If the resource does not load, the translator is dropped, so the destructor removes nothing
    // and isInstalled reports false.
    if (m_translator->load(QStringLiteral(":/halvex_en.qm")))
        QCoreApplication::installTranslator(m_translator.get());
    else
        m_translator.reset();
}

EnglishInterface::~EnglishInterface()
{
    if (m_translator)
        QCoreApplication::removeTranslator(m_translator.get());
}

bool EnglishInterface::isInstalled() const
{
    return m_translator != nullptr;
}

namespace {

void collectItems(QQuickItem *item, QList<QQuickItem *> &items)
{
    // Pre-order: for example, root, A, A's children, then B.
    items.append(item);
    const QList<QQuickItem *> children = item->childItems();
    for (QQuickItem *child : children)
        collectItems(child, items);
}

QList<QQuickItem *> itemTree(QQuickItem *root)
{
    QList<QQuickItem *> items;
    // A null root gives an empty list, so every finder built on this returns nothing instead of
    // dereferencing null.
    if (root)
        collectItems(root, items);
    return items;
}

QStringList visibleValues(QQuickItem *root, const char *className, const char *property)
{
    QStringList values;
    const QList<QQuickItem *> items = visibleItemsOfClass(root, className);
    for (QQuickItem *item : items) {
        const QString value = item->property(property).toString();
        // Empty values are skipped, so a Text showing "" or an Image with no source adds nothing.
        if (!value.isEmpty())
            values.append(value);
    }
    return values;
}

QString describe(const QRectF &rect)
{
    // For example, a 100x20 rectangle at (10,5) reads "10,5 100x20".
    return QStringLiteral("%1,%2 %3x%4").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
}

} // namespace

QList<QQuickItem *> itemsWithProperty(QQuickWindow *window, const char *property)
{
    QList<QQuickItem *> found;
    const QList<QQuickItem *> items = itemTree(window->contentItem());
    for (QQuickItem *item : items) {
        // Only the declaration is checked, not the value.
        if (item->metaObject()->indexOfProperty(property) >= 0)
            found.append(item);
    }
    return found;
}

QList<QQuickItem *> visibleItemsOfClass(QQuickItem *root, const char *className)
{
    QList<QQuickItem *> found;
    const QList<QQuickItem *> items = itemTree(root);
    for (QQuickItem *item : items) {
        // isVisible is effective visibility, so children of a hidden parent are skipped too.
        if (item->inherits(className) && item->isVisible())
            found.append(item);
    }
    return found;
}

QQuickItem *visibleTextItem(QQuickItem *root, const QString &text)
{
    const QList<QQuickItem *> items = visibleItemsOfClass(root, "QQuickText");
    for (QQuickItem *item : items) {
        if (item->property("text").toString() == text)
            return item;
    }
    return nullptr;
}

QRectF sceneRect(const QQuickItem *item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

QRectF drawnRect(const QQuickItem *item)
{
    QRectF drawn = sceneRect(item);
    for (const QQuickItem *around = item->parentItem(); around; around = around->parentItem()) {
        // For example, an item at 0,0 200x20 under a clipping parent at 0,0 150x40 gives 0,0
        // 150x20. With no overlap the result is empty.
        if (around->clip())
            drawn &= sceneRect(around);
    }
    return drawn;
}

QRectF warningPlace(QQuickItem *row, const QString &warning)
{
    QRectF place;
    const QList<QQuickItem *> images = visibleItemsOfClass(row, "QQuickImage");
    for (QQuickItem *image : images) {
        if (image->property("source").toString() == QLatin1String("qrc:/image/warning.png"))
            place |= sceneRect(image);
    }
    if (const QQuickItem *text = visibleTextItem(row, warning))
        place |= sceneRect(text);
    return place;
}

bool drawFrame(QQuickWindow *window)
{
    // Only a hang is bounded: a frame normally comes within milliseconds.
    QSignalSpy frames(window, &QQuickWindow::frameSwapped);
    // The spy exists before the update, so a frame swapped at once is still counted.
    window->update();
    return frames.wait(30000);
}

QString misplacedLine(const QQuickItem *line, const QRectF &reference, qreal right)
{
    const QRectF rect = sceneRect(line);
    const int lines = line->property("lineCount").toInt();
    // Checks run in order (line count, then position and height, then right edge), and only the
    // first failure is reported. The comparisons are exact, with no tolerance.
    if (lines != 1)
        return QStringLiteral("drawn on %1 lines").arg(lines);
    if (rect.left() != reference.left() || rect.top() != reference.top()
            || rect.height() != reference.height())
        return QStringLiteral("at %1 instead of %2").arg(describe(rect), describe(reference));
    if (rect.right() > right)
        return QStringLiteral("ends at %1, past %2").arg(rect.right()).arg(right);
    return QString();
}

QStringList visibleTexts(QQuickItem *root)
{
    return visibleValues(root, "QQuickText", "text");
}

QStringList visibleImageSources(QQuickItem *root)
{
    return visibleValues(root, "QQuickImage", "source");
}

QList<QObject *> objectsOfClass(QObject *root, const char *className)
{
    QList<QObject *> found;
    // The search is recursive by default, so grandchildren count too, but root itself is not
    // included.
    const QList<QObject *> objects = root->findChildren<QObject *>();
    for (QObject *object : objects) {
        if (object->inherits(className))
            found.append(object);
    }
    return found;
}
