#pragma once

#include <QString>

// One mounted partition, as texts ready for a disk row.
struct PartitionRecord
{
    QString devicePath; // as df prints it, "/dev/" plus the kernel name
    QString totalGb;
    QString usedGb;
    QString usedRatio; // used share, 0 to 1
};
