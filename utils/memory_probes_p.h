#pragma once

// Seams of memory_probes.cpp: the measurement behind the cached getMemoryTotal,
// and the conversion of the memory modules' sizes.

#include <QString>

// Total memory in GB, measured now. On ARM and on Kylin the memory modules are
// not asked; when they give nothing the kernel's MemTotal counts.
double measureMemoryTotal(bool onArm);

// Sum of the modules in GB, one decimal. `sizes` and `units` hold one line per
// module; a unit other than GB (in any case) counts as MB. A size that is no
// size counts as 0, and so does a sum too large for a double: no figure.
double modulesTotalGb(const QString &sizes, const QString &units);
