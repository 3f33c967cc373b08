/*
 * Lists the mounted, non-removable partitions with their size, used space and use ratio. lsblk
 * first gives each such partition's size in bytes, stored as GB text keyed by device path. df's
 * table is then read line by line, and only file systems found in that map become records. A
 * partition that lsblk reports but df does not show produces no record.
 */
#include "partition_probe.h"

#include "child_process.h"
#include "figure_text.h"
#include "process_utils.h"

#include <QBuffer>
#include <QMap>
#include <QStringList>

namespace {

// Total GB by device path, from lines "<kernel name> <bytes>".
QMap<QString, QString> partitionSizes(const QString &lsblkOutput)
{
    QMap<QString, QString> sizes;
    const QStringList lines = lsblkOutput.split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        const QStringList parts = line.split(QLatin1Char(' '));
        if (parts.size() != 2)
            continue;
        // 1073741824 is 2^30, so 536870912000 bytes gives 500 GB, formatted by sixDigits.
        sizes.insert(QLatin1String("/dev/") + parts.at(0),
                     sixDigits(parts.at(1).toULongLong() / 1073741824.0));
    }
    return sizes;
}

// One record per line of df's 1K-block table whose file system is a known
// partition; tmpfs, overlay and devices that lsblk names otherwise are not.
void appendDfRecords(QIODevice &dfOutput, const QMap<QString, QString> &sizes,
                     QList<QSharedPointer<PartitionRecord>> &records)
{
    // The first line holds df's column titles and is skipped without being checked.
    dfOutput.readLine(); // the header
    while (!dfOutput.atEnd()) {
        QString line = QString::fromLocal8Bit(dfOutput.readLine());
        line.remove(QLatin1Char('\n'));
        const QStringList columns = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // Lines with fewer than six columns are skipped.
        if (columns.size() <= 5)
            continue;
        const auto size = sizes.constFind(columns.at(0));
        if (size == sizes.constEnd())
            continue;
        QSharedPointer<PartitionRecord> record(new PartitionRecord);
        record->devicePath = columns.at(0);
        record->totalGb = size.value();
        // Column 2 counts 1K blocks, so 2097152 used blocks divided by 1048576 gives 2 GB.
        record->usedGb = sixDigits(columns.at(2).toULongLong() / 1048576.0);
        // Column 4 is a use percentage such as "37%": chopped drops the percent sign, and 37
        // becomes 0.37.
        record->usedRatio = sixDigits(sizeFigure(columns.at(4).chopped(1).toDouble()) / 100);
        records.append(record);
    }
}

} // namespace

void getPartitionInfo(QList<QSharedPointer<PartitionRecord>> &records)
{
    // awk keeps only lines with a mount point and RM equal to 0, printing the name and size.
    const QMap<QString, QString> sizes = partitionSizes(
        start(QStringLiteral("lsblk -nbl -o NAME,SIZE,MOUNTPOINT,RM"
                             " | awk '{if(($3!=\"\")&&($4==0)){print $1,$2}}'"),
              probeChildMsecs, QString()));

    QByteArray dfOutput =
        runChildProcess(QStringLiteral("df"), {QStringLiteral("-hk")}, probeChildMsecs).standardOutput;
    // df's output is held whole in memory and read through a QBuffer, so appendDfRecords can take
    // any QIODevice.
    QBuffer dfLines(&dfOutput);
    dfLines.open(QIODevice::ReadOnly);
    appendDfRecords(dfLines, sizes, records);
}
