#include "process_utils.h"

#include "child_process.h"
#include "log_text.h"
#include "process_name.h"
#include "shell_word.h"
#include "system_utils.h"

#include <QDebug>
#include <QDir>
#include <QProcess>

#include <unistd.h>

namespace {

// Trimmed bytes decoded with the local 8-bit codec, up to the first zero byte.
QString decodedOutput(const QByteArray &bytes)
{
    return QString::fromLocal8Bit(bytes.trimmed().constData());
}

QString runLogged(const char *function, const QString &program, const QStringList &arguments,
                  int msecs, const QString &workDir)
{
    QString directory;
    if (!workDir.isEmpty() && dirExists(workDir)) {
        directory = workDir;
        qDebug() << "[" << function << "]" << "proc.workingDirectory =" << directory;
    }
    const ChildRun run = runChildProcess(program, arguments, msecs, directory);
    const QString output = decodedOutput(run.standardOutput);
    const QString error = decodedOutput(run.standardError);
    qDebug() << "[" << function << "]" << "output =" << logText(output) << ", error ="
             << logText(error);
    return output;
}

} // namespace

QString start(const QString &cmd, int msecs, const QString &workDir)
{
    qDebug() << "[" << "start" << "]" << "cmd =" << cmd << ", workDir =" << workDir;
    return runLogged("start", QStringLiteral("sh"), {QStringLiteral("-c"), cmd}, msecs, workDir);
}

QString startProc(const QString &program, const QStringList &arguments, int msecs,
                  const QString &workDir)
{
    qDebug() << "[" << "startProc" << "]" << "cmd =" << program << ", workDir =" << workDir;
    return runLogged("startProc", program, arguments, msecs, workDir);
}

void execBashCmd(const QString &cmd)
{
    qDebug() << "[" << "execBashCmd" << "]" << "(" << ")" << "Execute cmd: " << cmd;
    if (!runChildProcess(QStringLiteral("/bin/bash"), {QStringLiteral("-c"), cmd}, 600000, QString(),
                         ChildStreams::Discarded)
             .finished)
        qCritical() << "[" << "execBashCmd" << "]" << "Exec bash cmd failed!";
}

void mySystem(const QString &cmd)
{
    // What system() does, in a session of its own: the command keeps the
    // program's streams, and its status is the raw wait status.
    const int status = runChildProcess(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), cmd}, -1,
                                       QString(), ChildStreams::Inherited)
                           .status;
    qDebug() << "[" << "mySystem" << "]" << "excute :" << cmd << "And the result is" << status;
}

void startDetached(const QString &cmd, int seconds)
{
    qDebug() << "[" << "startDetached" << "]" << "Will execute cmd:" << cmd << "And wait for "
             << seconds << "seconds";
    QStringList arguments = QProcess::splitCommand(cmd);
    if (!arguments.isEmpty())
        startDetachedChild(arguments.takeFirst(), arguments);
    waitWithEvents(seconds);
}

bool isRoot()
{
    return ::getuid() == 0;
}

bool dirExists(const QString &path)
{
    return QDir(path).exists();
}

// Process names are the users' to choose, and a login shell's begins with "-":
// here and in killProcessByName, grep gets the name after -e and pidof after
// "--", never among their options.
bool isProcessRunningOnLinux(const QString &processName)
{
    if (!namesAProcess(processName))
        return false;
    const QString cmd = QStringLiteral("ps -ef | grep -w -e %1 | grep -v grep").arg(shellWord(processName));
    if (start(cmd, -1, QString()).isEmpty())
        return false;
    qDebug() << "[" << "isProcessRunningOnLinux" << "]"
             << QStringLiteral("Process %1 is running").arg(processName);
    return true;
}

void killProcessByName(const QString &processName)
{
    const QString cmd = QStringLiteral("sudo kill -9 $(pidof -- %1)").arg(shellWord(processName));
    for (int attempt = 0; attempt < 10; ++attempt) {
        if (!isProcessRunningOnLinux(processName))
            return;
        qDebug() << "[" << "killProcessByName" << "]" << "Ready to kill process, name = "
                 << processName << ", cmd = " << cmd;
        start(cmd, -1, QString());
    }
}

int getProcessCount(const QString &processName)
{
    // One resident size per matching process: the same query, counted.
    return getProcessRssList(processName).size();
}
