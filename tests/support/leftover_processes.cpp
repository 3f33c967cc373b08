#include "leftover_processes.h"

#include "probe_run.h"
#include "test_files.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QThread>

#include <atomic>
#include <csignal>

#include <unistd.h>

namespace {

// Whether a process whose command line reads empty is a program on its way:
// one caught in an exec, before the kernel has laid out the new command line.
// A kernel thread has none, and a process that is ending or has ended (a
// zombie) has given its memory up; none of them gets one again.
bool betweenPrograms(qint64 pid)
{
    const QByteArray stat = procFile(pid, "stat");
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 7)
        return false; // gone
    const QByteArray state = fields.at(0);
    const quint64 flags = fields.at(6).toULongLong();
    const quint64 exiting = 0x4;
    const quint64 kernelThread = 0x00200000;
    return state != "Z" && state != "X" && !(flags & (exiting | kernelThread));
}

// The process's command line once it shows one; empty for a process that has
// none to show. A process between two programs is looked at again until its
// exec is done, within the hang limit.
QByteArray settledCommandLine(qint64 pid)
{
    const QDeadlineTimer deadline(probeLimitMs);
    QByteArray commandLine = procFile(pid, "cmdline");
    while (commandLine.isEmpty() && betweenPrograms(pid) && !deadline.hasExpired()) {
        QThread::msleep(1);
        commandLine = procFile(pid, "cmdline");
    }
    return commandLine;
}

} // namespace

QByteArray uniqueSleepSeconds()
{
    static std::atomic<int> calls{0};
    return "300." + QByteArray::number(qint64(::getpid())) + QByteArray::number(++calls).rightJustified(3, '0');
}

QList<qint64> processesCarrying(const QByteArray &argument)
{
    QList<qint64> found;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (number && settledCommandLine(pid).split('\0').contains(argument))
            found.append(pid);
    }
    return found;
}

QList<qint64> processesRunning(const QByteArray &program, const QByteArray &argument)
{
    QList<qint64> found;
    for (const qint64 pid : processesCarrying(argument)) {
        if (procFile(pid, "comm").trimmed() == program)
            found.append(pid);
    }
    return found;
}

bool runsUntouched(qint64 pid)
{
    const QByteArray status = procFile(pid, "status");
    bool untouched = !status.isEmpty();
    for (const QByteArray &line : status.split('\n')) {
        if (line.startsWith("State:"))
            untouched = untouched && !line.contains("stopped") && !line.contains("zombie");
        if (line.startsWith("SigPnd:") || line.startsWith("ShdPnd:")) {
            const quint64 pending = line.mid(7).trimmed().toULongLong(nullptr, 16);
            untouched = untouched && !(pending & (quint64(1) << (SIGKILL - 1)));
        }
    }
    return untouched;
}

void killProcessesCarrying(const QByteArray &argument)
{
    for (const qint64 pid : processesCarrying(argument))
        ::kill(pid_t(pid), SIGKILL);
}
