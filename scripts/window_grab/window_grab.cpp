// Saves what an X window shows, given by its window id, as a PNG file.

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    QTextStream err(stderr);
    if (argc != 3) {
        err << "usage: " << argv[0] << " <window id> <output.png>\n";
        return 2;
    }
    bool ok = false;
    const WId window = QString::fromLatin1(argv[1]).toULongLong(&ok, 0);
    if (!ok) {
        err << "not a window id: " << argv[1] << '\n';
        return 2;
    }
    const QPixmap picture = QGuiApplication::primaryScreen()->grabWindow(window);
    if (picture.isNull() || !picture.save(QString::fromLocal8Bit(argv[2]), "PNG")) {
        err << "cannot save a picture of window " << argv[1] << '\n';
        return 1;
    }
    return 0;
}
