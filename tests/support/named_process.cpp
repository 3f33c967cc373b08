#include "named_process.h"

#include "probe_run.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

namespace {

QByteArray procFile(qint64 pid, const char *file)
{
    QFile proc(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(file)));
    return proc.open(QIODevice::ReadOnly) ? proc.readAll() : QByteArray();
}

} // namespace

NamedProcess::NamedProcess(const QString &name)
    : m_name(name)
{
    // bash hands its $0 to sleep as argv[0]; the name never passes a parser.
    m_process.start(QStringLiteral("bash"),
                    {QStringLiteral("-c"), QStringLiteral("exec -a \"$0\" sleep 600"), name});
    if (!m_process.waitForStarted(probeLimitMs))
        return;
    // bash is running until its exec; only then does the name show.
    const QDeadlineTimer deadline(probeLimitMs);
    while (!isListed() && !deadline.hasExpired())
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
