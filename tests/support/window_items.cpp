#include "window_items.h"

#include <QCoreApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTranslator>

QQuickWindow *loadMainWindow(QQmlApplicationEngine &engine)
{
    engine.load(QUrl(QStringLiteral("qrc:/qml/main.qml")));
    const QList<QObject *> roots = engine.rootObjects();
    return roots.isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(roots.constFirst());
}

EnglishInterface::EnglishInterface()
    : m_translator(new QTranslator)
{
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
    items.append(item);
    const QList<QQuickItem *> children = item->childItems();
    for (QQuickItem *child : children)
        collectItems(child, items);
}

QList<QQuickItem *> itemTree(QQuickItem *root)
{
    QList<QQuickItem *> items;
    if (root)
        collectItems(root, items);
    return items;
}

QStringList visibleValues(QQuickItem *root, const char *className, const char *property)
{
    QStringList values;
    const QList<QQuickItem *> items = itemTree(root);
    for (QQuickItem *item : items) {
        if (!item->inherits(className) || !item->isVisible())
            continue;
        const QString value = item->property(property).toString();
        if (!value.isEmpty())
            values.append(value);
    }
    return values;
}

} // namespace

QList<QQuickItem *> itemsWithProperty(QQuickWindow *window, const char *property)
{
    QList<QQuickItem *> found;
    const QList<QQuickItem *> items = itemTree(window->contentItem());
    for (QQuickItem *item : items) {
        if (item->metaObject()->indexOfProperty(property) >= 0)
            found.append(item);
    }
    return found;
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
    const QList<QObject *> objects = root->findChildren<QObject *>();
    for (QObject *object : objects) {
        if (object->inherits(className))
            found.append(object);
    }
    return found;
}
