#pragma once

// Seams of performance_monitor_cpu.cpp: the parser of the first line of
// /proc/stat and its reader, and the processor count before it is kept.

#include <QString>

struct CpuTimes
{
    bool valid = false; // the line held the label and at least three figures
    double busy = 0;    // user, nice and system
    double total = 0;   // every figure of the line
};

CpuTimes cpuTimesFrom(const QString &statLine);

// The first line of /proc/stat, as "cat" prints it.
CpuTimes readCpuTimes();

// The processor entries of /proc/cpuinfo, counted anew; 0 when none is read.
quint32 countCpus();
