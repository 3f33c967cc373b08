#pragma once

#include <QString>
#include <QStringList>

// The shell runner: runs `cmd` through "sh -c", waits at most `msecs`
// milliseconds (-1: no limit) and returns the child's standard output with
// the surrounding white space removed. Standard error is only logged.
QString start(const QString &cmd, int msecs = -1, const QString &workDir = QString());

// Like start, but runs `program` with `arguments` directly, without a shell.
QString startProc(const QString &program, const QStringList &arguments, int msecs = -1,
                  const QString &workDir = QString());

// Runs `cmd` through "/bin/bash -c" for at most ten minutes; the output is not read.
void execBashCmd(const QString &cmd);

// Runs `cmd` through the C library's system() and logs its raw status.
void mySystem(const QString &cmd);

// Starts `cmd` detached (split by QProcess's own rules, no shell) and returns
// after `seconds`, letting the caller's events run meanwhile.
void startDetached(const QString &cmd, int seconds);

bool isRoot();
bool dirExists(const QString &path);

bool isProcessRunningOnLinux(const QString &processName);
void killProcessByName(const QString &processName);
int getProcessCount(const QString &processName);
