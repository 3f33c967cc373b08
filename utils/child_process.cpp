#include "child_process.h"

#include <unistd.h>

ChildProcess::ChildProcess(QObject *parent)
    : QProcess(parent)
{
}

void ChildProcess::setupChildProcess()
{
    // Runs in the child between fork and exec: leaving the parent's session
    // drops the controlling terminal, so /dev/tty cannot be opened any more.
    ::setsid();
}

QByteArray programOutput(const QString &program, const QStringList &arguments, int msecs)
{
    ChildProcess process;
    process.start(program, arguments, QIODevice::ReadWrite);
    process.waitForFinished(msecs);
    return process.readAllStandardOutput().trimmed();
}

QByteArray shellOutput(const QString &commandLine, int msecs)
{
    return programOutput(QStringLiteral("sh"), {QStringLiteral("-c"), commandLine}, msecs);
}
