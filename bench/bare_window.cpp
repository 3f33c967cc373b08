// The floor of the window's start-up and memory: a Qt Quick program that
// carries the same libraries as the executable, starts the command lines the
// window starts before its first frame (read from the record file given as
// its argument) and shows a window of the same size from a document with the
// same imports, and does nothing else.
//
//   bare_window RECORD

#include "command_record.h"
#include "spawn_command.h"

#include <QApplication>
#include <QQmlApplicationEngine>

namespace {

const char document[] = R"(
import QtQuick 2.12
import QtQuick.Window 2.12
import QtQuick.Layouts 1.12
import QtQuick.Controls 2.12
import QtQuick.Dialogs 1.0
import QtGraphicalEffects 1.12

ApplicationWindow {
    width: 740
    height: 570
    visible: true
    flags: Qt.FramelessWindowHint | Qt.Window
}
)";

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling, true);
    QApplication app(argc, argv);
    if (argc > 1)
        runBackToBack(readCommandRecord(QString::fromLocal8Bit(argv[1])));
    QQmlApplicationEngine engine;
    engine.loadData(QByteArray(document));
    if (engine.rootObjects().isEmpty())
        return -1;
    return app.exec();
}
