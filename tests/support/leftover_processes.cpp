#include "leftover_processes.h"

#include "test_files.h"

#include <QDir>

#include <atomic>
#include <csignal>

#include <unistd.h>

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
        if (!number)
            continue;
        const QByteArray commandLine = readFile(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (commandLine.split('\0').contains(argument))
            found.append(pid);
    }
    return found;
}

bool runsUntouched(qint64 pid)
{
    const QByteArray status = readFile(QStringLiteral("/proc/%1/status").arg(pid));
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
