#include "named_process.h"

#include "probe_run.h"
#include "test_files.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <sys/syscall.h>

NamedProcess::NamedProcess(const QString &name)
    : m_name(name)
{
    // bash hands its $0 to sleep as argv[0]; the name never passes a parser.
    m_process.start(QStringLiteral("bash"),
                    {QStringLiteral("-c"), QStringLiteral("exec -a \"$0\" sleep 600"), name});
    if (!m_process.waitForStarted(probeLimitMs))
        return;
    // bash is running until its exec; only then does the name show, and the
    // loader of sleep maps and touches its pages for a while yet.
    const QDeadlineTimer deadline(probeLimitMs);
    while (!isAsleep() && !deadline.hasExpired())
        QThread::msleep(10);
}

NamedProcess::~NamedProcess()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.kill();
    m_process.waitForFinished(probeLimitMs);
}

bool NamedProcess::isListed() const
{
    return m_process.state() == QProcess::Running
        && procFile(pid(), "cmdline").startsWith(m_name.toLocal8Bit() + '\0');
}

bool NamedProcess::isAsleep() const
{
    if (!isListed())
        return false;
    // The number of the system call the process is blocked in; "running"
    // while it runs, -1 while it waits outside a call (for a page, say).
    const QByteArray call = procFile(pid(), "syscall").split(' ').value(0);
    bool number = false;
    const long callNumber = call.toLong(&number);
    if (!number)
        return false;
#ifdef SYS_nanosleep
    if (callNumber == SYS_nanosleep)
        return true;
#endif
    return callNumber == SYS_clock_nanosleep;
}

qint64 NamedProcess::pid() const
{
    return m_process.processId();
}

quint32 NamedProcess::residentKb() const
{
    for (const QByteArray &line : procFile(pid(), "status").split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toUInt();
    }
    return 0;
}

bool NamedProcess::endsKilled()
{
    return m_process.waitForFinished(probeLimitMs) && m_process.exitStatus() == QProcess::CrashExit;
}

QString optionLikeProcessName()
{
    // Both ends fixed, so that the test programs running beside each other
    // never find each other's process.
    return QStringLiteral("-zzlogin-%1-").arg(QCoreApplication::applicationPid());
}
