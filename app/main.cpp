/*
 * Starts the inspection window: process-wide settings first, then the application object, an
 * optional English translator, the QML types and the main document.
 */
#include "child_process.h"
#include "disk_caches.h"
#include "internationalization.h"
#include "qml_types.h"

#include <QApplication>
#include <QIcon>
#include <QQmlApplicationEngine>
#include <QTranslator>
#include <QUrl>

int main(int argc, char *argv[])
{
    endChildrenOnTerminationSignals();
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling, true);
    // Both this and the attribute above must be set before the application object exists.
    keepCachesOffDisk();
    QApplication app(argc, argv);
    app.setWindowIcon(QIcon(QStringLiteral(":/image/hexmir.ico")));

    if (Internationalization::getInstance()->isEnglish()) {
        // Parented to the application so that it lives as long as the application; it is freed at
        // once if loading fails.
        auto *translator = new QTranslator(&app);
        if (translator->load(QStringLiteral(":/halvex_en.qm")))
            app.installTranslator(translator);
        else
            delete translator;
    }

    registerQmlTypes();

    QQmlApplicationEngine engine;
    const QUrl url(QStringLiteral("qrc:/qml/main.qml"));
    QObject::connect(
        &engine, &QQmlApplicationEngine::objectCreated, &app,
        [url](QObject *object, const QUrl &objectUrl) {
            // Queued, so this runs from the event loop; a main document that fails to load ends
            // the program with -1.
            if (!object && url == objectUrl)
                QCoreApplication::exit(-1);
        },
        Qt::QueuedConnection);
    engine.load(url);

    return app.exec();
}
