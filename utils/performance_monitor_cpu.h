#pragma once

#include <QtGlobal>

// Number of logical processors, kept once it was non-zero.
quint32 getCpuCount();

// Busy share of the processors in per cent over about 10 ms; -1 when the
// kernel's statistics give no figure.
double getCpuUsage();
