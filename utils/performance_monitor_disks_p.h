#pragma once

// Seams of performance_monitor_disks.cpp: the parser of a /proc/diskstats line
// and the rates between two samples.

#include "performance_monitor_disks.h"

// False for a line of fewer than 14 fields.
bool diskCountersFrom(const QString &diskstatsLine, DiskIoCounters &counters);

// Fills the rate texts of `record` from its counters and those of `second`,
// taken 10 ms later.
void setDiskRates(DiskIoRecord &record, const DiskIoCounters &second);
