#pragma once

#include <QtGlobal>

// Total memory in GB with one decimal, measured on the first call and kept for
// the life of the process; 0 when nothing could be measured.
double getMemoryTotal();

// The kernel's MemAvailable over MemTotal; 0 when MemTotal reads 0.
double getMemoryAvailableRatio();

// The kernel's MemTotal in kB, kept once it was non-zero; 0 when unreadable.
quint64 getMemTotalKb();
