// Measures what one refresh of the inspection window costs, how long the
// program takes to its first frame and how much memory it holds after a
// minute of refreshes. Prints a table; no figure fails anything.
//
//   refresh_bench [--refreshes N] [--soak-seconds S]

#include "fake_tools.h"
#include "hexmir.h"
#include "qml_types.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

const char *const startupMode = "--measure-startup";
const char *const soakMode = "--measure-soak";

// Wrappers first on PATH that count how often the program starts "sh" and
// "df", its two direct children, before handing over to the real ones.
class ChildCounter
{
public:
    ChildCounter()
        : m_savedPath(qgetenv("PATH"))
    {
        for (const char *tool : {"sh", "df"}) {
            QFile wrapper(m_dir.filePath(QString::fromLatin1(tool)));
            wrapper.open(QIODevice::WriteOnly);
            wrapper.write("#!/bin/sh\necho >> '" + QFile::encodeName(countFile()) + "'\n"
                          "PATH=${PATH#*:} exec " + QByteArray(tool) + " \"$@\"\n");
            wrapper.close();
            wrapper.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        qputenv("PATH", QFile::encodeName(m_dir.path()) + ':' + m_savedPath);
    }
    ~ChildCounter() { qputenv("PATH", m_savedPath); }

    int count() const
    {
        QFile file(countFile());
        return file.open(QIODevice::ReadOnly) ? file.readAll().count('\n') : 0;
    }

private:
    QString countFile() const { return m_dir.filePath(QStringLiteral("children")); }

    QTemporaryDir m_dir;
    QByteArray m_savedPath;
};

struct RefreshCost
{
    double medianMs = 0;
    double childrenPerRefresh = 0;
};

// One refresh as the window sees it: update(), then the reads of the two CPU
// bindings and the system row that its change signal triggers.
RefreshCost measureRefresh(int refreshes)
{
    Hexmir facade;
    ChildCounter children;
    std::vector<double> times;
    for (int i = 0; i < refreshes; ++i) {
        QElapsedTimer timer;
        timer.start();
        facade.update();
        facade.cpuFrequency();
        facade.cpuFrequency();
        facade.os();
        times.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    return {times[times.size() / 2], double(children.count()) / refreshes};
}

RefreshCost measureRefreshOnFixtures(int refreshes)
{
    FakeTools tools;
    tools.printFixture(QStringLiteral("lsblk"), QStringLiteral("lsblk/vm-debian12.txt"));
    tools.printFixture(QStringLiteral("df"), QStringLiteral("df/vm-debian12.txt"));
    tools.printFixture(QStringLiteral("lscpu"), QStringLiteral("lscpu/x86-vm-epyc.txt"));
    tools.printFixture(QStringLiteral("lsb_release"), QStringLiteral("lsb_release/debian-12.txt"));
    tools.passThrough(QStringLiteral("sudo"));
    tools.failing(QStringLiteral("dmidecode"));
    return measureRefresh(refreshes);
}

qint64 residentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine()) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

// Child mode: starts the window as main() does, and says when its first frame
// is out (startup) or prints the resident size after letting its own refresh
// timer run for the given seconds (soak).
int runWindow(int argc, char *argv[], const QByteArray &mode, int soakSeconds)
{
    QApplication app(argc, argv);
    registerQmlTypes();
    QQmlApplicationEngine engine;
    engine.load(QUrl(QStringLiteral("qrc:/qml/main.qml")));
    if (engine.rootObjects().isEmpty())
        return 1;
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
    if (!window)
        return 1;
    if (mode == startupMode) {
        QObject::connect(window, &QQuickWindow::frameSwapped, &app, [&] {
            std::puts("frame");
            std::fflush(stdout);
            app.quit();
        });
    } else {
        QTimer::singleShot(soakSeconds * 1000, &app, [&] {
            std::printf("%lld\n", residentKb());
            app.quit();
        });
    }
    return app.exec();
}

QString runChildMode(const char *mode, int soakSeconds)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(),
                {QString::fromLatin1(mode), QString::number(soakSeconds)});
    child.waitForFinished(soakSeconds * 1000 + 60000);
    return QString::fromLocal8Bit(child.readAllStandardOutput()).trimmed();
}

// From the start of a new process (loading and static initialisation
// included) to its first frame.
QString measureStartup()
{
    QElapsedTimer timer;
    timer.start();
    if (runChildMode(startupMode, 0) != QLatin1String("frame"))
        return QStringLiteral("n/a");
    return QStringLiteral("%1 ms").arg(timer.nsecsElapsed() / 1e6, 0, 'f', 1);
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
        qputenv("QT_QUICK_BACKEND", "software");
    qputenv("QT_LOGGING_RULES", "*.debug=false;*.info=false;*.warning=false");

    if (argc >= 3 && (qstrcmp(argv[1], startupMode) == 0 || qstrcmp(argv[1], soakMode) == 0))
        return runWindow(argc, argv, argv[1], QByteArray(argv[2]).toInt());

    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption refreshesOption(QStringLiteral("refreshes"),
                                             QStringLiteral("Refreshes to time."),
                                             QStringLiteral("N"), QStringLiteral("20"));
    const QCommandLineOption soakOption(QStringLiteral("soak-seconds"),
                                        QStringLiteral("Seconds of refreshes before the memory reading."),
                                        QStringLiteral("S"), QStringLiteral("60"));
    parser.addOptions({refreshesOption, soakOption});
    parser.process(app);
    const int refreshes = qMax(1, parser.value(refreshesOption).toInt());
    const int soakSeconds = qMax(0, parser.value(soakOption).toInt());
    registerQmlTypes();

    const RefreshCost fixtures = measureRefreshOnFixtures(refreshes);
    const RefreshCost live = measureRefresh(refreshes);
    const QString startup = measureStartup();
    const QString resident = runChildMode(soakMode, soakSeconds);

    QTextStream out(stdout);
    out << QStringLiteral("%1 | %2\n").arg(QStringLiteral("measure"), -52).arg(QStringLiteral("value"));
    out << QString(52, QLatin1Char('-')) << "-+-" << QString(16, QLatin1Char('-')) << '\n';
    const auto row = [&out](const QString &name, const QString &value) {
        out << QStringLiteral("%1 | %2\n").arg(name, -52).arg(value);
    };
    row(QStringLiteral("refresh, fake-tool fixtures: median wall time"),
        QStringLiteral("%1 ms").arg(fixtures.medianMs, 0, 'f', 1));
    row(QStringLiteral("refresh, fake-tool fixtures: child processes"),
        QString::number(fixtures.childrenPerRefresh, 'f', 1));
    row(QStringLiteral("refresh, live machine: median wall time"),
        QStringLiteral("%1 ms").arg(live.medianMs, 0, 'f', 1));
    row(QStringLiteral("refresh, live machine: child processes"),
        QString::number(live.childrenPerRefresh, 'f', 1));
    row(QStringLiteral("start-up to first frame"), startup);
    row(QStringLiteral("resident memory after %1 s of refreshes").arg(soakSeconds),
        resident + QStringLiteral(" kB"));
    out << QStringLiteral("(%1 refreshes timed; child processes counts the program's direct "
                          "children, sh and df)\n").arg(refreshes);
    return 0;
}
