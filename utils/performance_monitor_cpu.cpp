#include "performance_monitor_cpu.h"
#include "performance_monitor_cpu_p.h"

#include "figure_text.h"
#include "process_utils.h"

#include <QStringList>
#include <QThread>

#include <cmath>

namespace {

// The figures with their sums: those of one sample, or what each figure moved
// between two.
CpuTimes timesOf(const QVector<double> &figures)
{
    CpuTimes times;
    times.valid = true;
    times.figures = figures;
    for (int i = 0; i < figures.size(); ++i) {
        if (i < 3)
            times.busy += figures.at(i);
        times.total += figures.at(i);
    }
    return times;
}

} // namespace

CpuTimes cpuTimesFrom(const QString &statLine)
{
    const QStringList parts = statLine.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.size() < 4)
        return CpuTimes();
    QVector<double> figures;
    for (int i = 1; i < parts.size(); ++i)
        figures.append(sizeFigure(parts.at(i).toDouble()));
    return timesOf(figures);
}

double busyPercent(const CpuTimes &earlier, const CpuTimes &later)
{
    QVector<double> moved;
    for (int i = 0; i < later.figures.size(); ++i)
        moved.append(qMax(0.0, later.figures.at(i) - earlier.figures.value(i)));
    const CpuTimes times = timesOf(moved);
    // A total too large for a double gives no share either.
    if (!(times.total > 0) || !std::isfinite(times.total))
        return -1;
    return times.busy / times.total * 100;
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
    if (count == 0)
        count = countCpus();
    return count;
}

double getCpuUsage()
{
    const CpuTimes first = readCpuTimes();
    QThread::msleep(10);
    const CpuTimes second = readCpuTimes();
    if (!second.valid)
        return -1;
    return busyPercent(first, second);
}
