#include "performance_monitor_processes.h"
#include "performance_monitor_processes_p.h"

#include "child_process.h"
#include "figure_text.h"
#include "memory_probes.h"

#include <QStringList>

void appendProcessRecords(const QString &topOutput, quint64 memTotalKb,
                          QList<QSharedPointer<ProcessRecord>> &records)
{
    const QStringList lines = topOutput.split(QLatin1Char('\n'));
    for (int i = 7; i < lines.size(); ++i) {
        const QStringList columns = lines.at(i).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (columns.size() < 12)
            continue;
        auto record = QSharedPointer<ProcessRecord>::create();
        record->pid = columns.at(0);
        record->user = columns.at(1);
        record->cpuPercent = columns.at(8);
        record->memPercent = columns.at(9);
        record->command = columns.at(11);
        // top gives %MEM as a percentage of MemTotal. The text stays as top
        // printed it; the size made of it is one, even from "nan" or "-5".
        record->memUsage = sixDigits(sizeFigure(memTotalKb * columns.at(9).toDouble() / 100));
        records.append(record);
    }
}

void getProcessInfo(QList<QSharedPointer<ProcessRecord>> &records)
{
    const QByteArray top = programOutput(QStringLiteral("top"), {QStringLiteral("-bn"), QStringLiteral("1")}, probeChildMsecs);
    appendProcessRecords(QString::fromLocal8Bit(top), getMemTotalKb(), records);
}
