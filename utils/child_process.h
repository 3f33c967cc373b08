#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

// A QProcess whose child starts in a session of its own, without a controlling
// terminal. Commands that carry "sudo " must fail at once when sudo would ask
// for a password; with a terminal they would prompt on the one the program was
// started from and freeze the window until someone answers.
class ChildProcess : public QProcess
{
    Q_OBJECT

public:
    explicit ChildProcess(QObject *parent = nullptr);

protected:
    void setupChildProcess() override;
};

// Runs `program` with `arguments` (no shell), waits at most `msecs`
// milliseconds (-1: no limit) and returns its standard output with the
// surrounding white space removed. A program that does not start gives an
// empty result; a child still running after the wait is killed.
QByteArray programOutput(const QString &program, const QStringList &arguments, int msecs);

// programOutput of "sh" "-c" `commandLine`.
QByteArray shellOutput(const QString &commandLine, int msecs);
