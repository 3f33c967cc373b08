#pragma once

#include <QList>
#include <QSharedPointer>
#include <QString>

// One network interface that is up and no loopback: the byte counters of the
// first sample and the rates between two samples taken 10 ms apart.
struct NetRecord
{
    QString mac;
    QString rxMbPerSec;
    QString txMbPerSec;
    quint64 rxBytes = 0;
    quint64 txBytes = 0;
};

// Appends one record per interface that is up and no loopback, in the order
// of the kernel's counters; the list is not cleared.
void getNetworkInfo(QList<QSharedPointer<NetRecord>> &records);
