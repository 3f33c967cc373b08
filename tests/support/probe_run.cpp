/*
 * Runs a probe under a time limit and turns what it printed into a ProbeRun, and gives the probes
 * the means to report memory growth. A probe takes peakResidentKb() before its reads and prints
 * readPeakGrowthLine() last; runProbe strips that line from the output and parses it, and
 * probeFault judges the whole run.
 */
#include "probe_run.h"

#include <QFile>

namespace {

const QByteArray growthLabel = "peak growth kB: ";

} // namespace

ProbeRun runProbe(const QString &program, const QStringList &arguments,
                  const QProcessEnvironment &environment)
{
    QProcess probe;
    probe.setProcessEnvironment(environment);
    probe.start(program, arguments);
    ProbeRun run;
    // A probe that overruns the limit is killed and reaped, so exit status and code then describe
    // the kill.
    run.finished = probe.waitForFinished(probeLimitMs);
    if (!run.finished) {
        probe.kill();
        probe.waitForFinished();
    }
    run.exitStatus = probe.exitStatus();
    run.exitCode = probe.exitCode();
    run.errors = probe.readAllStandardError();

    QString output = QString::fromUtf8(probe.readAllStandardOutput());
    // Chopping one trailing newline keeps split from adding an empty last line: "a\npeak growth
    // kB: 12\n" gives lines {"a"} and a growth of 12.
    if (output.endsWith(QLatin1Char('\n')))
        output.chop(1);
    run.lines = output.split(QLatin1Char('\n'));
    if (!run.lines.isEmpty() && run.lines.last().startsWith(QString::fromLatin1(growthLabel))) {
        run.readPeakGrowthKb = run.lines.takeLast().mid(growthLabel.size()).toLongLong();
    }
    return run;
}

QString probeFault(const ProbeRun &run)
{
    const QString errors = QString::fromLocal8Bit(run.errors);
    if (!run.finished)
        return QStringLiteral("the probe did not end within %1 ms: %2").arg(probeLimitMs).arg(errors);
    // The checks run in order, so a timeout or crash is reported before a missing memory line.
    if (run.exitStatus != QProcess::NormalExit)
        return QStringLiteral("the probe crashed: ") + errors;
    if (run.exitCode != 0)
        return QStringLiteral("the probe exited with %1: %2").arg(run.exitCode).arg(errors);
    if (run.readPeakGrowthKb < 0)
        return QStringLiteral("the probe printed no memory line");
    if (run.readPeakGrowthKb > readPeakGrowthLimitKb)
        return QStringLiteral("the reads grew the peak memory by %1 kB").arg(run.readPeakGrowthKb);
    return QString();
}

qint64 peakResidentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        // "VmHWM:   12345 kB" yields 12345; a missing file or line gives -1.
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

QByteArray readPeakGrowthLine(qint64 peakBefore)
{
    return growthLabel + QByteArray::number(peakResidentKb() - peakBefore) + '\n';
}
