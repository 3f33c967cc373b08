/*
 * Measures the I/O of every whole non-removable disk. lsblk names the disks, and each disk's
 * /proc/diskstats line is read twice, 10 ms apart. The first sample is kept in the record's
 * DiskIoCounters base, keyed by disk name. setDiskRates then turns the differences into texts for
 * queue size, throughput, await and merges per second.
 */
#include "performance_monitor_disks.h"
#include "performance_monitor_disks_p.h"

#include "figure_text.h"
#include "kernel_counter.h"
#include "process_utils.h"
#include "shell_word.h"

#include <QMap>
#include <QStringList>
#include <QThread>

namespace {

// The rates are taken over this interval, not over the measured time between
// the samples.
constexpr double sampleIntervalMs = 10;

struct WholeDisk
{
    QString name;
    quint64 bytes = 0;
};

QList<WholeDisk> wholeDisks()
{
    // -d lists whole disks only, -b gives sizes in bytes and -n drops the header; awk keeps the
    // rows whose RM column is 0 and prints name and size.
    const QString output = start(QStringLiteral("lsblk -nbd -o NAME,SIZE,RM | awk '{if($3==0){print $1,$2}}'"),
                                 -1, QString());
    QList<WholeDisk> disks;
    const QStringList lines = output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString &line : lines) {
        const QStringList parts = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // A line that is not exactly two words is skipped; a size that is not a number becomes 0.
        if (parts.size() == 2)
            disks.append({parts.at(0), parts.at(1).toULongLong()});
    }
    return disks;
}

// The name reaches awk through its environment: neither the shell nor awk
// interprets it there (an awk -v assignment would expand backslashes).
bool readDiskCounters(const QString &name, DiskIoCounters &counters)
{
    const QString cmd = QStringLiteral("cat /proc/diskstats | DISK=%1 awk '{if($3==ENVIRON[\"DISK\"]\"\"){print $0}}'")
                            .arg(shellWord(name));
    return diskCountersFrom(start(cmd, -1, QString()), counters);
}

double difference(quint64 first, quint64 second)
{
    return double(counterMoved(first, second));
}

QString await(quint64 firstMs, quint64 secondMs, quint64 firstCount, quint64 secondCount)
{
    const double ms = difference(firstMs, secondMs);
    const double count = difference(firstCount, secondCount);
    // Zero time or zero completed requests gives "0" instead of a division by zero; 40 ms over 8
    // requests gives 5.
    return ms == 0 || count == 0 ? QStringLiteral("0") : sixDigits(ms / count);
}

} // namespace

bool diskCountersFrom(const QString &diskstatsLine, DiskIoCounters &counters)
{
    const QStringList parts = diskstatsLine.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // Three identifying fields plus the eleven counters below; any further fields are ignored.
    if (parts.size() < 14)
        return false;
    quint64 *const fields[] = {
        &counters.readsCompleted, &counters.readsMerged,     &counters.sectorsRead,
        &counters.readTimeMs,     &counters.writesCompleted, &counters.writesMerged,
        &counters.sectorsWritten, &counters.writeTimeMs,     &counters.ioInProgress,
        &counters.ioTimeMs,       &counters.weightedIoTimeMs,
    };
    // Fields 0 to 2 are the major number, the minor number and the name.
    int part = 3;
    // The fields array follows the column order of /proc/diskstats, so reordering it would
    // misassign the counters.
    for (quint64 *field : fields)
        *field = parts.at(part++).toULongLong();
    return true;
}

void setDiskRates(DiskIoRecord &record, const DiskIoCounters &second)
{
    // Weighted milliseconds per millisecond of the interval: 30 ms weighted over 10 ms gives 3.
    record.avgQueueSize = sixDigits(difference(record.weightedIoTimeMs, second.weightedIoTimeMs)
                                    / sampleIntervalMs);
    // Sectors of 512 bytes per millisecond, which is thousands of bytes per second: 20 sectors
    // give 20 × 512 / 10 = 1024.
    record.readKbPerSec = sixDigits(difference(record.sectorsRead, second.sectorsRead) * 512
                                    / sampleIntervalMs);
    record.writeKbPerSec = sixDigits(difference(record.sectorsWritten, second.sectorsWritten) * 512
                                     / sampleIntervalMs);
    record.readAwait = await(record.readTimeMs, second.readTimeMs, record.readsCompleted,
                             second.readsCompleted);
    record.writeAwait = await(record.writeTimeMs, second.writeTimeMs, record.writesCompleted,
                              second.writesCompleted);
    // Merges per millisecond times 1000 gives merges per second: 3 merges give 300.
    record.readMergedPerSec = sixDigits(difference(record.readsMerged, second.readsMerged)
                                        / sampleIntervalMs * 1000);
    record.writeMergedPerSec = sixDigits(difference(record.writesMerged, second.writesMerged)
                                         / sampleIntervalMs * 1000);
}

void getDiskIoInfo(QList<QSharedPointer<DiskIoRecord>> &records)
{
    QMap<QString, QSharedPointer<DiskIoRecord>> sampled;
    for (const WholeDisk &disk : wholeDisks()) {
        DiskIoCounters counters;
        if (!readDiskCounters(disk.name, counters))
            continue;
        auto record = QSharedPointer<DiskIoRecord>::create();
        // Copies the first sample into the record's base part, which setDiskRates later reads as
        // the earlier counters.
        static_cast<DiskIoCounters &>(*record) = counters;
        record->name = disk.name;
        // 1073741824 is 2 to the 30th, so the size is in binary gigabytes.
        record->sizeGb = sixDigits(disk.bytes / 1073741824.0);
        sampled.insert(disk.name, record);
    }

    QThread::msleep(10);

    // The disk list is read anew: a disk that appears only now has no first sample and is skipped,
    // and one that is gone is left out.
    for (const WholeDisk &disk : wholeDisks()) {
        const QSharedPointer<DiskIoRecord> record = sampled.value(disk.name);
        DiskIoCounters second;
        if (!record || !readDiskCounters(disk.name, second))
            continue;
        setDiskRates(*record, second);
        records.append(record);
    }
}
