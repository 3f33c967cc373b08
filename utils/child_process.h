#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// How a child's standard streams are connected.
enum class ChildStreams {
    // Standard input is a pipe that stays open and gets nothing; standard
    // output and standard error are read into the result, together at most
    // childOutputBytes.
    Captured,
    // As Captured, but what the child prints is read and dropped: a command
    // whose output nobody reads may print as much as it likes.
    Discarded,
    // The program's own three streams, as the C library's system() hands them on.
    Inherited,
};

// How long a probe waits for one of its children. The window waits for them
// on its GUI thread at every refresh: a hung tool may cost it this long, never
// the window itself.
constexpr int probeChildMsecs = 30000;

// How much of a child's output is kept. The largest real outputs are about a MB
// (`ps aux` or `dpkg -l` on a big server); a tool that prints without end
// must not take the program's memory with it.
constexpr int childOutputBytes = 4 * 1024 * 1024;

// What became of one child.
struct ChildRun
{
    bool started = false;  // the program was found and started
    bool finished = false; // it ended within the time limit and the output bound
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
// milliseconds (-1: no limit) for the child to end; a child still running then,
// or one whose output passes childOutputBytes, is killed together with
// everything it started (killWithDescendants), and reaped; the output read up
// to then is kept; what a child that ended of itself left running stays.
// Output past the bound is a warning in the log, and the run is not finished
// even when the child ended of itself before its runner saw it.
ChildRun runChildProcess(const QString &program, const QStringList &arguments, int msecs,
                         const QString &workingDirectory = QString(),
                         ChildStreams streams = ChildStreams::Captured);

// The standard output of runChildProcess with the surrounding white space
// removed; a program that does not start gives an empty result.
QByteArray programOutput(const QString &program, const QStringList &arguments, int msecs);

// programOutput of "sh" "-c" `commandLine`.
QByteArray shellOutput(const QString &commandLine, int msecs);

// Starts `program` (looked up on PATH when it holds no slash) with `arguments`
// on its own, as a detached process: it runs in a session the program does
// not lead, is nobody's child in the program, keeps running after the
// program ends, and is neither waited for nor killed. It gets the program's
// three streams and no other descriptor. Whether it started is not known.
void startDetachedChild(const QString &program, const QStringList &arguments);

// Makes SIGTERM, SIGINT, SIGHUP and SIGQUIT kill the children running at that
// moment with everything they started (killWithDescendants) before they end
// the program as they would have: each child leads a session of its own, so
// nothing else would reach them, and a hung pipeline would live on under
// init. However many of these signals arrive, on whichever threads, the
// program ends by the first once the children are killed, and starts no child
// meanwhile. A signal the program was started with ignored (nohup) stays
// ignored.
void endChildrenOnTerminationSignals();
