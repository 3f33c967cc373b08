#include "performance_monitor.h"

#include "performance_monitor_cpu_p.h"

#include <QMutex>
#include <QMutexLocker>

namespace {

// The sample of the previous updateCpuUsage that gave a figure; one calling
// thread is assumed.
CpuTimes previousTimes;

} // namespace

PerformanceMonitor::PerformanceMonitor(QObject *parent)
    : QObject(parent)
{
}

PerformanceMonitor *PerformanceMonitor::getInstance()
{
    static QMutex mutex;
    static PerformanceMonitor *instance = nullptr;
    QMutexLocker lock(&mutex);
    if (!instance)
        instance = new PerformanceMonitor;
    return instance;
}

void PerformanceMonitor::updateCpuUsage()
{
    cpuUsage = -1;
    const CpuTimes now = readCpuTimes();
    if (!now.valid)
        return;
    const double share = busyPercent(previousTimes, now);
    if (share < 0)
        return;
    cpuUsage = share;
    previousTimes = now;
}
