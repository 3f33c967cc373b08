#include "performance_monitor_cpu.h"
#include "performance_monitor_cpu_p.h"

#include "process_utils.h"

#include <QStringList>
#include <QThread>

CpuTimes cpuTimesFrom(const QString &statLine)
{
    const QStringList parts = statLine.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    CpuTimes times;
    if (parts.size() < 4)
        return times;
    times.valid = true;
    times.busy = parts.at(1).toDouble() + parts.at(2).toDouble() + parts.at(3).toDouble();
    for (int i = 1; i < parts.size(); ++i)
        times.total += parts.at(i).toDouble();
    return times;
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
    const double elapsed = second.total - first.total;
    if (elapsed <= 0)
        return -1;
    return (second.busy - first.busy) / elapsed * 100;
}
