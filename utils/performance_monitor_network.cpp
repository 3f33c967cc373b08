/*
 * Measures the receive and transmit rates of network interfaces. QNetworkInterface chooses the
 * interfaces that are up and not loopback, each getting a NetRecord keyed by name. /proc/net/dev
 * is read twice, 10 ms apart. The first sample's byte counts are stored in the records, and the
 * second turns their differences into megabytes per second before the records are appended.
 */
#include "performance_monitor_network.h"
#include "performance_monitor_network_p.h"

#include "child_process.h"
#include "figure_text.h"
#include "kernel_counter.h"

#include <QDebug>
#include <QMap>
#include <QNetworkInterface>
#include <QThread>

namespace {

QList<NetDevCounters> sampleNetDev()
{
    const QByteArray netDev = programOutput(QStringLiteral("cat"), {QStringLiteral("/proc/net/dev")}, probeChildMsecs);
    return netDevCountersFrom(QString::fromLocal8Bit(netDev));
}

QString megabytesPerSecond(quint64 first, quint64 second)
{
    // Bytes over the 10 ms between the samples, in MB per second.
    return sixDigits(double(counterMoved(first, second)) / 1048576 / 10 * 1000);
}

QString describe(const QNetworkInterface &interface)
{
    return QStringLiteral("name:%1 mac:%2 flags:%3 type:%4")
        .arg(interface.name(), interface.hardwareAddress())
        .arg(int(interface.flags()))
        .arg(int(interface.type()));
}

// The interfaces worth sampling, by name.
QMap<QString, QSharedPointer<NetRecord>> collectedInterfaces()
{
    QMap<QString, QSharedPointer<NetRecord>> collected;
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &interface : interfaces) {
        // Interfaces that are down are logged with name, MAC, and flags and type as integers, then
        // skipped.
        if (!interface.flags().testFlag(QNetworkInterface::IsUp)) {
            qWarning().noquote() << "[" << "getNetworkInfo" << "]"
                                 << QStringLiteral("Network Interface flags not right, do not collect data. ")
                                        + describe(interface);
            continue;
        }
        if (interface.type() == QNetworkInterface::Loopback) {
            qWarning().noquote() << "[" << "getNetworkInfo" << "]"
                                 << QStringLiteral("Network Interface type not right, do not collect data, ")
                                        + describe(interface);
            continue;
        }
        qDebug().noquote() << "[" << "getNetworkInfo" << "]"
                           << QStringLiteral("Network Interface collect data, ") + describe(interface);
        auto record = QSharedPointer<NetRecord>::create();
        record->mac = interface.hardwareAddress();
        // A second interface of the same name replaces the first one's record.
        collected.insert(interface.name(), record);
    }
    return collected;
}

} // namespace

QList<NetDevCounters> netDevCountersFrom(const QString &netDev)
{
    QList<NetDevCounters> interfaces;
    const QStringList lines = netDev.split(QLatin1Char('\n'));
    // The first two lines are the column headers.
    for (int i = 2; i < lines.size(); ++i) {
        const QStringList parts = lines.at(i).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // A name followed by 16 counters; a line whose name and first counter are not separated by
        // a blank splits into 16 parts and is passed over.
        if (parts.size() != 17)
            continue;
        QString name = parts.at(0);
        name.remove(QLatin1Char(':'));
        // Part 1 is the first receive column (bytes) and part 9 the first transmit column (bytes).
        interfaces.append({name, parts.at(1).toULongLong(), parts.at(9).toULongLong()});
    }
    return interfaces;
}

void getNetworkInfo(QList<QSharedPointer<NetRecord>> &records)
{
    const QMap<QString, QSharedPointer<NetRecord>> collected = collectedInterfaces();
    for (const NetDevCounters &counters : sampleNetDev()) {
        // Counters of interfaces that were not collected are ignored.
        if (const QSharedPointer<NetRecord> record = collected.value(counters.name)) {
            record->rxBytes = counters.rxBytes;
            record->txBytes = counters.txBytes;
        }
    }

    QThread::msleep(10);

    for (const NetDevCounters &counters : sampleNetDev()) {
        const QSharedPointer<NetRecord> record = collected.value(counters.name);
        if (!record)
            continue;
        record->rxMbPerSec = megabytesPerSecond(record->rxBytes, counters.rxBytes);
        record->txMbPerSec = megabytesPerSecond(record->txBytes, counters.txBytes);
        // Records are appended in the order of the second sample, so an interface missing from it
        // gives no record.
        records.append(record);
    }
}
