/*
 * Reads the first line of /proc/stat through a shell, parses its counters into a CpuTimes and
 * turns two samples into a busy share in per cent. getCpuUsage takes its two samples 10 ms apart.
 * getCpuCount keeps the processor count from /proc/cpuinfo in a static once it is non-zero.
 */
#include "performance_monitor_cpu.h"
#include "performance_monitor_cpu_p.h"

#include "figure_text.h"
#include "process_utils.h"

#include <QStringList>
#include <QThread>

#include <cmath>
#include <numeric>

double CpuTimes::busy() const
{
    // qMin keeps a sample of fewer than three figures from reading past its end.
    return std::accumulate(figures.begin(), figures.begin() + qMin(3, figures.size()), 0.0);
}

double CpuTimes::total() const
{
    return std::accumulate(figures.begin(), figures.end(), 0.0);
}

CpuTimes cpuTimesFrom(const QString &statLine)
{
    const QStringList parts = statLine.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.size() < 4)
        return CpuTimes();
    CpuTimes times;
    times.valid = true;
    for (int i = 1; i < parts.size(); ++i)
        times.figures.append(sizeFigure(parts.at(i).toDouble()));
    return times;
}

double busyPercent(const CpuTimes &earlier, const CpuTimes &later)
{
    CpuTimes moved;
    for (int i = 0; i < later.figures.size(); ++i)
        moved.figures.append(qMax(0.0, later.figures.at(i) - earlier.figures.value(i)));
    const double total = moved.total();
    // A total too large for a double gives no share either.
    if (!(total > 0) || !std::isfinite(total))
        return -1;
    // For example, earlier {100,0,50,850} and later {130,0,70,900} move {30,0,20,50}: busy 50 of
    // 100 gives 50.
    return moved.busy() / total * 100;
}

CpuTimes readCpuTimes()
{
    return cpuTimesFrom(start(QStringLiteral("cat /proc/stat | head -n1"), -1, QString()));
}

quint32 countCpus()
{
    // Only the entries' own lines: a model name may say "processor" too, as
    // QEMU's "Common KVM processor" does.
    return start(QStringLiteral("cat /proc/cpuinfo | grep -c '^processor[[:blank:]]*:'"), -1, QString())
        .toUInt();
}

quint32 getCpuCount()
{
    static quint32 count = 0;
    // A count of 0 is not kept, so the next call reads /proc/cpuinfo again.
    if (count == 0)
        count = countCpus();
    return count;
}

double getCpuUsage()
{
    const CpuTimes first = readCpuTimes();
    QThread::msleep(10);
    const CpuTimes second = readCpuTimes();
    // An invalid first sample has no figures, so the share then covers the time since boot.
    if (!second.valid)
        return -1;
    return busyPercent(first, second);
}
