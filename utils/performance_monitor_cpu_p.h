#pragma once

// Seams of performance_monitor_cpu.cpp: the parser of the first line of
// /proc/stat and its reader, the share between two samples, and the processor
// count before it is kept.

#include <QString>
#include <QVector>

struct CpuTimes
{
    bool valid = false;      // the line held the label and at least three figures
    QVector<double> figures; // user, nice, system, idle, iowait and on, as the line gives them

    // User, nice and system.
    double busy() const;
    // Every figure of the line.
    double total() const;
};

CpuTimes cpuTimesFrom(const QString &statLine);

// The first line of /proc/stat, as "cat" prints it.
CpuTimes readCpuTimes();

// Busy share in per cent of the time that went by between two samples, -1
// when none did. The kernel may step a figure back (iowait does); such a
// figure counts as not moved, so the share stays within 0 and 100.
double busyPercent(const CpuTimes &earlier, const CpuTimes &later);

// The processor entries of /proc/cpuinfo, counted anew; 0 when none is read.
quint32 countCpus();
