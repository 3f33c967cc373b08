#pragma once

// Seam of performance_monitor_network.cpp: the parser of /proc/net/dev.

#include <QList>
#include <QString>

struct NetDevCounters
{
    QString name;
    quint64 rxBytes = 0;
    quint64 txBytes = 0;
};

// The interfaces below the two header lines, in their order; a line that does
// not split into exactly 17 fields is passed over.
QList<NetDevCounters> netDevCountersFrom(const QString &netDev);
