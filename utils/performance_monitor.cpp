#include "performance_monitor.h"

#include "performance_monitor_cpu_p.h"

#include <QMutex>
#include <QMutexLocker>

namespace {

// The sums of the previous updateCpuUsage; one calling thread is assumed.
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
    if (!now.valid || now.total <= previousTimes.total)
        return;
    cpuUsage = (now.busy - previousTimes.busy) / (now.total - previousTimes.total) * 100;
    previousTimes = now;
}
