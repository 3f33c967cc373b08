#pragma once

#include <QObject>

// The terminal's load monitor. The probes that need no object live beside it
// (performance_monitor_cpu.h, _disks.h, _network.h, _processes.h).
class PerformanceMonitor : public QObject
{
    Q_OBJECT

public:
    explicit PerformanceMonitor(QObject *parent = nullptr);

    // The one monitor of the process, created on first use and never destroyed.
    static PerformanceMonitor *getInstance();

    // Measures the busy share of the processors since the previous call (since
    // boot on the first) into cpuUsage.
    void updateCpuUsage();

    // Per cent; -1 until a figure exists or when the last update computed none.
    double cpuUsage = -1;
};
