// Prints what the inspection window costs beside the floor of each figure:
// one refresh beside the same command lines started back to back with
// posix_spawn; the start-up to the first frame and the resident memory after
// a minute beside bare_window, a Qt Quick program with the same imports, the
// same libraries and the same commands before its first frame. No figure
// fails anything.
//
//   refresh_bench [--rounds N] [--soak-seconds S]

#include "command_record.h"
#include "hexmir.h"
#include "qml_types.h"
#include "spawn_command.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <QTimer>
#include <QVector>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

// What Qt's render loop logs after each frame it has put out, when its
// timing category is on.
const QByteArray frameLine = QByteArrayLiteral("Frame rendered");
const int frameWaitMs = 30000;

struct Measure
{
    double window = -1;
    double floor = -1;
};

// A round that gave no figure (-1) does not count.
double median(std::vector<double> values)
{
    values.erase(std::remove_if(values.begin(), values.end(), [](double value) { return value < 0; }),
                 values.end());
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

double msOf(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return timer.nsecsElapsed() / 1e6;
}

// The medians of `window` and `floor`, each run `rounds` times in turns. The
// one that goes first alternates, so that a load that comes and goes on the
// machine weighs on both alike.
Measure interleaved(int rounds, const std::function<double()> &window,
                    const std::function<double()> &floor)
{
    std::vector<double> windowTimes;
    std::vector<double> floorTimes;
    for (int round = 0; round < rounds; ++round) {
        if (round % 2) {
            floorTimes.push_back(floor());
            windowTimes.push_back(window());
        } else {
            windowTimes.push_back(window());
            floorTimes.push_back(floor());
        }
    }
    return {median(windowTimes), median(floorTimes)};
}

// One refresh as the window sees it: update(), then the reads of the two CPU
// bindings and the system row that its change signal triggers.
void refreshAsTheWindowDoes(Hexmir &facade)
{
    facade.update();
    facade.cpuFrequency();
    facade.cpuFrequency();
    facade.os();
}

// Fork's price grows with the parent's address space, so the refresh is timed
// in a process that holds what the window holds: the executable's libraries,
// and the window's document loaded as main() loads it, its first frame drawn.
// No event is handled afterwards, so the document's own refresh timer stays
// still.
bool showWindow(QQmlApplicationEngine &engine)
{
    registerQmlTypes();
    engine.load(QUrl(QStringLiteral("qrc:/qml/main.qml")));
    auto *window = engine.rootObjects().isEmpty()
                       ? nullptr
                       : qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
    if (!window)
        return false;
    QEventLoop loop;
    QObject::connect(window, &QQuickWindow::frameSwapped, &loop, &QEventLoop::quit);
    QTimer::singleShot(frameWaitMs, &loop, &QEventLoop::quit);
    loop.exec();
    return true;
}

// Milliseconds from starting `command` to the first frame it reports in its
// output, or -1 without one in time. The program is ended then.
double msToFirstFrame(const CommandLine &command)
{
    int output[2];
    if (pipe2(output, O_CLOEXEC) != 0)
        return -1;
    QElapsedTimer timer;
    timer.start();
    const pid_t pid = startCommand(command, output[1]);
    close(output[1]);
    const QDeadlineTimer deadline(frameWaitMs);
    double ms = -1;
    QByteArray seen;
    pollfd reader{output[0], POLLIN, 0};
    char buffer[4096];
    while (pid > 0 && ms < 0 && poll(&reader, 1, int(deadline.remainingTime())) > 0) {
        const ssize_t got = read(output[0], buffer, sizeof buffer);
        if (got <= 0)
            break;
        seen = seen.right(frameLine.size()) + QByteArray(buffer, int(got));
        if (seen.contains(frameLine))
            ms = timer.nsecsElapsed() / 1e6;
    }
    endChild(pid);
    close(output[0]);
    return ms;
}

qint64 residentKb(pid_t pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine()) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1; // ended already
}

// The counting runs: what one refresh and the start-up up to the first frame
// start, with the recorder's wrappers in place.
QList<CommandLine> recordRefresh(Hexmir &facade, const QString &recordPath)
{
    const CommandRecorder recorder(recordPath);
    refreshAsTheWindowDoes(facade);
    return readCommandRecord(recordPath);
}

QList<CommandLine> recordStartup(const CommandLine &window, const QString &recordPath)
{
    const CommandRecorder recorder(recordPath);
    msToFirstFrame(window);
    return readCommandRecord(recordPath);
}

Measure measureRefresh(int rounds, Hexmir &facade, const QList<CommandLine> &commands)
{
    return interleaved(
        rounds, [&] { return msOf([&] { refreshAsTheWindowDoes(facade); }); },
        [&] { return msOf([&] { runBackToBack(commands); }); });
}

Measure measureStartup(int rounds, const CommandLine &window, const CommandLine &bare)
{
    return interleaved(
        rounds, [&] { return msToFirstFrame(window); }, [&] { return msToFirstFrame(bare); });
}

// Both programs run side by side for `seconds`, the window refreshing as it
// does every 2 s, and are then read and ended.
Measure measureMemory(int seconds, const CommandLine &window, const CommandLine &bare)
{
    const int devNull = open("/dev/null", O_WRONLY | O_CLOEXEC);
    const pid_t windowPid = startCommand(window, devNull);
    const pid_t barePid = startCommand(bare, devNull);
    close(devNull);
    QThread::sleep(static_cast<unsigned long>(seconds));
    const Measure resident{double(residentKb(windowPid)), double(residentKb(barePid))};
    endChild(windowPid);
    endChild(barePid);
    return resident;
}

QString figureText(double value, const char *unit, int decimals)
{
    return value < 0 ? QStringLiteral("n/a")
                     : QStringLiteral("%1 %2").arg(value, 0, 'f', decimals).arg(QLatin1String(unit));
}

QString ratioText(const Measure &measure)
{
    return measure.window < 0 || measure.floor <= 0
               ? QStringLiteral("n/a")
               : QString::number(measure.window / measure.floor, 'f', 2);
}

// Columns: figure, window, floor, ratio, goal.
class Table
{
public:
    explicit Table(QTextStream &out)
        : m_out(out)
    {
        row({QStringLiteral("figure"), QStringLiteral("window"), QStringLiteral("floor"),
             QStringLiteral("ratio"), QStringLiteral("goal")});
        QStringList rule;
        for (int width : widths)
            rule.append(QString(width, QLatin1Char('-')));
        m_out << rule.join(QLatin1String("-+-")) << '\n';
    }

    void row(const QStringList &cells)
    {
        QStringList padded;
        for (int i = 0; i < widths.size(); ++i) {
            const QString cell = cells.value(i);
            padded.append(i == 0 ? cell.leftJustified(widths[i]) : cell.rightJustified(widths[i]));
        }
        QString line = padded.join(QLatin1String(" | "));
        while (line.endsWith(QLatin1Char(' ')))
            line.chop(1);
        m_out << line << '\n';
    }

private:
    const QVector<int> widths{40, 11, 11, 5, 4};
    QTextStream &m_out;
};

// The window's own log lines (and the render loop's, which the started
// programs need on) would bury the table.
void keepSevereMessages(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        QTextStream(stderr) << message << '\n';
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
        qputenv("QT_QUICK_BACKEND", "software");
    const QByteArray rules = qgetenv("QT_LOGGING_RULES");
    qputenv("QT_LOGGING_RULES",
            (rules.isEmpty() ? QByteArray() : rules + ';') + "qt.scenegraph.time.renderloop.debug=true");
    qInstallMessageHandler(keepSevereMessages);

    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling, true);
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption roundsOption(QStringLiteral("rounds"),
                                          QStringLiteral("Interleaved rounds of each timing."),
                                          QStringLiteral("N"), QStringLiteral("30"));
    const QCommandLineOption soakOption(QStringLiteral("soak-seconds"),
                                        QStringLiteral("Seconds of running before the memory reading."),
                                        QStringLiteral("S"), QStringLiteral("60"));
    parser.addOptions({roundsOption, soakOption});
    parser.process(app);
    const int rounds = qMax(1, parser.value(roundsOption).toInt());
    const int soakSeconds = qMax(0, parser.value(soakOption).toInt());

    QQmlApplicationEngine engine;
    if (!showWindow(engine)) {
        QTextStream(stderr) << "refresh_bench: the window's document did not load\n";
        return 1;
    }
    Hexmir facade;
    QTemporaryDir records;
    const QString startupRecord = records.filePath(QStringLiteral("startup"));
    const CommandLine window{HALVEX_PROGRAM};
    const CommandLine bare{BARE_WINDOW_PROGRAM, QFile::encodeName(startupRecord)};

    const QList<CommandLine> refreshCommands =
        recordRefresh(facade, records.filePath(QStringLiteral("refresh")));
    const QList<CommandLine> startupCommands = recordStartup(window, startupRecord);
    const Measure refresh = measureRefresh(rounds, facade, refreshCommands);
    const Measure startup = measureStartup(rounds, window, bare);
    const Measure memory = measureMemory(soakSeconds, window, bare);

    QTextStream out(stdout);
    Table table(out);
    table.row({QStringLiteral("one refresh"), figureText(refresh.window, "ms", 1),
               figureText(refresh.floor, "ms", 1), ratioText(refresh), QStringLiteral("1.1")});
    table.row({QStringLiteral("start-up to the first frame"), figureText(startup.window, "ms", 1),
               figureText(startup.floor, "ms", 1), ratioText(startup), QStringLiteral("1.2")});
    table.row({QStringLiteral("resident memory after %1 s").arg(soakSeconds),
               figureText(memory.window, "kB", 0), figureText(memory.floor, "kB", 0),
               ratioText(memory), QStringLiteral("1.2")});
    table.row({QStringLiteral("children of one refresh"), QString::number(refreshCommands.size()),
               QString::number(refreshCommands.size())});
    table.row({QStringLiteral("children before the first frame"),
               QString::number(startupCommands.size()), QString::number(startupCommands.size())});
    out << QStringLiteral(
               "floor of a refresh: its command lines started back to back with posix_spawn from\n"
               "  the same process; of start-up and memory: bare_window, with the window's imports\n"
               "  and libraries, running the command lines the window runs before its first frame.\n"
               "times: medians of %1 interleaved rounds; children: counted in a separate run.\n")
               .arg(rounds);
    return 0;
}
