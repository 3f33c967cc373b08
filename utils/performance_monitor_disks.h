#pragma once

#include <QList>
#include <QSharedPointer>
#include <QString>

// The kernel's I/O counters of one disk (/proc/diskstats).
struct DiskIoCounters
{
    quint64 readsCompleted = 0;
    quint64 readsMerged = 0;
    quint64 sectorsRead = 0;
    quint64 readTimeMs = 0;
    quint64 writesCompleted = 0;
    quint64 writesMerged = 0;
    quint64 sectorsWritten = 0;
    quint64 writeTimeMs = 0;
    quint64 ioInProgress = 0;
    quint64 ioTimeMs = 0;
    quint64 weightedIoTimeMs = 0;
};

// One whole non-removable disk: the counters of the first sample and the rates
// between two samples taken 10 ms apart.
struct DiskIoRecord : DiskIoCounters
{
    QString name; // the kernel name, as lsblk prints it
    QString sizeGb;
    QString avgQueueSize;
    QString readKbPerSec;
    QString writeKbPerSec;
    QString readAwait;
    QString writeAwait;
    QString readMergedPerSec;
    QString writeMergedPerSec;
};

// Appends one record per whole non-removable disk; the list is not cleared.
void getDiskIoInfo(QList<QSharedPointer<DiskIoRecord>> &records);
