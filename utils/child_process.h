#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// How a child's standard streams are connected.
enum class ChildStreams {
    // Standard input is a pipe that stays open and gets nothing; standard
    // output and standard error are read into the result.
    Captured,
    // The program's own three streams, as the C library's system() hands them on.
    Inherited,
};

// How long a probe waits for one of its children. The window waits for them
// on its GUI thread at every refresh: a hung tool may cost it this long, never
// the window itself.
constexpr int probeChildMsecs = 30000;

// What became of one child.
struct ChildRun
{
    bool started = false;  // the program was found and started
    bool finished = false; // it ended within the time limit
    int status = -1;       // its wait status once reaped, -1 without one
    QByteArray standardOutput;
    QByteArray standardError;
};

// Starts `program` (looked up on PATH when it holds no slash) with `arguments`
// in a session of its own, without a controlling terminal: commands that carry
// "sudo " must fail at once when sudo would ask for a password, not prompt on
// the terminal the program was started from and freeze the window until
// someone answers. The child is started without copying the program, gets none
// of the program's descriptors beyond its three streams, and runs in
// `workingDirectory` when that is not empty. Waits at most `msecs`
// milliseconds (-1: no limit) for the child to end; a child still running then
// is killed together with everything it started in its session, and reaped.
ChildRun runChildProcess(const QString &program, const QStringList &arguments, int msecs,
                         const QString &workingDirectory = QString(),
                         ChildStreams streams = ChildStreams::Captured);

// The standard output of runChildProcess with the surrounding white space
// removed; a program that does not start gives an empty result.
QByteArray programOutput(const QString &program, const QStringList &arguments, int msecs);

// programOutput of "sh" "-c" `commandLine`.
QByteArray shellOutput(const QString &commandLine, int msecs);
