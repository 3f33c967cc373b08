/*
 * Gathers what the inspection window shows and turns it into display texts. update() renews the
 * memory texts and the disk rows, asks the server row to refresh, and then signals once. The
 * constructor runs it so that the first read already finds values. Disk rows reach QML as a
 * read-only list whose entries point into the stored rows.
 */
#include "hexmir.h"
#include "hexmir_p.h"

#include "cpu_frequency.h"
#include "log_text.h"
#include "memory_probes.h"
#include "os_info.h"
#include "partition_probe.h"
#include "product_file.h"
#include "window_text.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFileInfo>
#include <QSharedPointer>

QString memoryText(double value)
{
    // Two significant digits: 15.6 gives "16", 0.4567 gives "0.46" and 123.4 gives "1.2e+02".
    return QString::number(value, 'g', 2);
}

QString frequencyText(quint64 hertz)
{
    // The quotient is taken in single precision, as the window has always shown it.
    const float gigahertz = static_cast<float>(hertz) / 1e9f;
    // 2,400,000,000 Hz gives 2.4f, which prints as "2.4".
    return QString::number(static_cast<double>(gigahertz), 'f', 1);
}

void fillDiskRow(Disk &row, const PartitionRecord &record)
{
    row.setPartition(windowText(record.devicePath));
    // A value that does not convert to a number prints as "0.0".
    row.setCapability(QString::number(record.totalGb.toDouble(), 'f', 1));
    row.setUsecapability(QString::number(record.usedGb.toDouble(), 'f', 1));
    row.setRatio(QString::number(record.usedRatio.toDouble(), 'f', 1));
}

QString osInfoText(const OsInfo &info)
{
    // One pass over the template: a release name may itself hold "%2".
    return QStringLiteral("%1 %2.%3.%4 build %5")
        .arg(windowText(QString::fromStdString(info.full_name)), QString::number(info.major),
             QString::number(info.minor), QString::number(info.patch),
             QString::number(info.build));
}

QString osText(const QString &mirtaneVersionPath, const QString &productFilePath)
{
    // When the release file is present, the name comes from the product file, and only a
    // case-insensitive match picks the first of the two results; otherwise the release record is
    // formatted.
    if (QFileInfo::exists(mirtaneVersionPath)) {
        const QString productName = productNameIn(productFilePath);
        qDebug() << "product name is " << logText(productName);
        return productName.compare(QLatin1String("Zarvik_Tesk"), Qt::CaseInsensitive) == 0
                   ? QStringLiteral("Zarvik_Brune")
                   : QStringLiteral("Mirtane");
    }
    qDebug() << "mirtane-version DO NOT exists";
    return osInfoText(os_info());
}

Hexmir::Hexmir(QObject *parent)
    : QObject(parent)
{
    update();
}

QQmlListProperty<Disk> Hexmir::disks()
{
    // No append or clear functions are given, so QML can read the list but not change it.
    return QQmlListProperty<Disk>(this, nullptr, &Hexmir::diskCount, &Hexmir::diskAt);
}

int Hexmir::diskCount(QQmlListProperty<Disk> *list)
{
    const Hexmir *facade = qobject_cast<Hexmir *>(list->object);
    return facade ? facade->m_disks.size() : 0;
}

Disk *Hexmir::diskAt(QQmlListProperty<Disk> *list, int index)
{
    Hexmir *facade = qobject_cast<Hexmir *>(list->object);
    if (!facade || index < 0 || index >= facade->m_disks.size())
        return nullptr;
    // Points into m_disks and holds only until the next update() clears the list.
    return &facade->m_disks[index];
}

QString Hexmir::cpuFrequency() const
{
    return frequencyText(cpu_frequency());
}

QString Hexmir::os() const
{
    return osText(QStringLiteral("/etc/mirtane-version"),
                  QCoreApplication::applicationDirPath()
                      + QLatin1String("/../../Quillet/config.ini"));
}

void Hexmir::update()
{
    m_memoryTotal = memoryText(getMemoryTotal());
    m_memoryRatio = memoryText(getMemoryAvailableRatio());

    // Cleared rather than merged, so a partition that has gone drops out; null records are skipped
    // below.
    m_disks.clear();
    QList<QSharedPointer<PartitionRecord>> partitions;
    getPartitionInfo(partitions);
    for (const QSharedPointer<PartitionRecord> &record : qAsConst(partitions)) {
        if (!record)
            continue;
        Disk row;
        fillDiskRow(row, *record);
        m_disks.append(row);
    }

    m_serverInfo.update();
    // One signal covers all properties and comes last, so QML rereads only after every part, the
    // server row included, is renewed.
    emit infoChanged();
}
