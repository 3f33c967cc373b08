#pragma once

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include <QtGlobal>

// Probes are small programs that a case starts to do one thing in a process of
// its own: a read that blocks or crashes there fails that case alone, within
// the limit, instead of holding or ending the whole suite.

// How long a case waits for a probe. Started and done within a second or two
// even on a loaded machine under the sanitizers; what it must be told from is
// a read that never ends, or one that took half a minute.
constexpr int probeLimitMs = 20000;

// How far a probe's peak memory may grow over its reads. The reads of a file
// of at most 1 MiB cost a few MB; decoding a region of nested unions kept
// 2.4 GB.
constexpr qint64 readPeakGrowthLimitKb = 100 * 1024;

struct ProbeRun
{
    bool finished = false; // within the limit; otherwise it was killed
    QProcess::ExitStatus exitStatus = QProcess::CrashExit;
    int exitCode = -1;
    QStringList lines; // standard output, without the memory line
    qint64 readPeakGrowthKb = -1; // from the memory line, when printed
    QByteArray errors;
};

// Runs the probe and waits for its end, at most probeLimitMs.
ProbeRun runProbe(const QString &program, const QStringList &arguments,
                  const QProcessEnvironment &environment);

// Why the run is no clean read: it did not end, crashed, failed, or its peak
// memory grew past the limit; empty when it is one.
QString probeFault(const ProbeRun &run);

// For the probes: the process's peak resident memory so far (VmHWM), in kB.
qint64 peakResidentKb();
// For the probes: the last line of the output, how far the peak grew since
// `peakBefore` was taken.
QByteArray readPeakGrowthLine(qint64 peakBefore);
