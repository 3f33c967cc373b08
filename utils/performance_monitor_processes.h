#pragma once

#include <QList>
#include <QSharedPointer>
#include <QString>

// One process as top lists it.
struct ProcessRecord
{
    QString user;
    QString pid;
    QString command; // the first word of top's command name
    QString cpuPercent;
    QString memPercent;
    QString memUsage; // resident size in kB: MemTotal times %MEM
};

// Appends one record per process line of "top -bn 1"; the list is not cleared.
void getProcessInfo(QList<QSharedPointer<ProcessRecord>> &records);
