#pragma once

#include <QList>
#include <QRectF>
#include <QStringList>

#include <memory>

class QObject;
class QQmlApplicationEngine;
class QQuickItem;
class QQuickWindow;
class QTranslator;

// Loads "qrc:/qml/main.qml" into the engine and returns its window, or null
// when the document failed to load.
QQuickWindow *loadMainWindow(QQmlApplicationEngine &engine);

// Installs the English translation from the resources while it lives.
class EnglishInterface
{
public:
    EnglishInterface();
    ~EnglishInterface();
    EnglishInterface(const EnglishInterface &) = delete;
    EnglishInterface &operator=(const EnglishInterface &) = delete;

    bool isInstalled() const;

private:
    std::unique_ptr<QTranslator> m_translator;
};

// The items of the window that declare `property`, in item-tree order (the
// order on screen for the finding rows, which declare "imageSource").
QList<QQuickItem *> itemsWithProperty(QQuickWindow *window, const char *property);

// The visible items inside `root` that are a `className`, in item-tree order.
QList<QQuickItem *> visibleItemsOfClass(QQuickItem *root, const char *className);

// The first visible Text item inside `root` that shows exactly `text`, or null.
QQuickItem *visibleTextItem(QQuickItem *root, const QString &text);

// Where `item` lies in its window.
QRectF sceneRect(const QQuickItem *item);

// What of `item` can be drawn: where it lies in its window, cut by every
// item around it that clips its children; empty when nothing of it can.
QRectF drawnRect(const QQuickItem *item);

// Where a finding row's warning, the warning icon and the text `warning`,
// lies in the window; an empty rectangle when it is not shown.
QRectF warningPlace(QQuickItem *row, const QString &warning);

// Waits until the window has laid itself out and drawn a frame after the
// call, so that the geometry read afterwards is the one on screen; false when
// no frame came.
bool drawFrame(QQuickWindow *window);

// What keeps the Text item `line` from showing as a single line that stands
// where `reference` stood (same left edge, top and height) and ends at `right`
// or before it, in window coordinates; empty when nothing does.
QString misplacedLine(const QQuickItem *line, const QRectF &reference, qreal right);

// The texts that a user sees inside `root`, in item-tree order: non-empty
// texts of visible Text items.
QStringList visibleTexts(QQuickItem *root);

// The sources of visible Image items inside `root`, in item-tree order.
QStringList visibleImageSources(QQuickItem *root);

// Every object below `root` in its object tree that is a `className`.
QList<QObject *> objectsOfClass(QObject *root, const char *className);
