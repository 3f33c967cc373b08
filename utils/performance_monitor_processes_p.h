#pragma once

// Seam of performance_monitor_processes.cpp: the parser of top's batch output.

#include "performance_monitor_processes.h"

// One record per line below top's seven summary and header lines that has at
// least 12 columns.
void appendProcessRecords(const QString &topOutput, quint64 memTotalKb,
                          QList<QSharedPointer<ProcessRecord>> &records);
