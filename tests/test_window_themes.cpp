#include "theme_object.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QtQml>
#include <QtTest>

#include <memory>

// Kept apart from the other window tests: QML types cannot be unregistered,
// and this test needs a process in which "Themes" is not registered yet.
class TestWindowThemes : public QObject
{
    Q_OBJECT

private slots:
    void rowComponents_loadOnlyOnceThemesIsRegistered();
};

void TestWindowThemes::rowComponents_loadOnlyOnceThemesIsRegistered()
{
    const QList<QUrl> rows = {QUrl(QStringLiteral("qrc:/qml/HandWareInfo.qml")),
                              QUrl(QStringLiteral("qrc:/qml/HarddiskInfo.qml"))};
    for (const QUrl &url : rows) {
        QQmlEngine engine;
        QQmlComponent component(&engine, url);
        QVERIFY2(component.isError(), qPrintable(url.toString()));
        QVERIFY2(component.errorString().contains(QLatin1String("module \"Themes\" is not installed")),
                 qPrintable(component.errorString()));
    }

    qmlRegisterType<ThemeObject>("Themes", 1, 0, "Themes");
    for (const QUrl &url : rows) {
        QQmlEngine engine;
        QQmlComponent component(&engine, url);
        QVERIFY2(component.isReady(), qPrintable(component.errorString()));
        const std::unique_ptr<QObject> row(component.create());
        QVERIFY(row);
    }
}

QTEST_MAIN(TestWindowThemes)
#include "test_window_themes.moc"
