#pragma once

#include "partition_record.h"

#include <QList>
#include <QSharedPointer>

// Appends one record per mounted, non-removable partition, in the order df
// lists them; a partition mounted twice gives two. The list is not cleared.
void getPartitionInfo(QList<QSharedPointer<PartitionRecord>> &records);
