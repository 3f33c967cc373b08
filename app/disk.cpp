#include "disk.h"

Disk::Disk(QObject *parent)
    : QObject(parent)
{
}

Disk::Disk(const Disk &other)
    : QObject(nullptr)
    , m_partition(other.m_partition)
    , m_capability(other.m_capability)
    , m_usecapability(other.m_usecapability)
    , m_ratio(other.m_ratio)
{
}

Disk &Disk::operator=(const Disk &other)
{
    m_partition = other.m_partition;
    m_capability = other.m_capability;
    m_usecapability = other.m_usecapability;
    m_ratio = other.m_ratio;
    return *this;
}

QString Disk::availablecapability() const
{
    // A used figure above the size (a size lsblk could not give, a df that
    // counts more than the device holds) leaves nothing free, not less.
    return QString::number(qMax(0.0, m_capability.toDouble() - m_usecapability.toDouble()), 'f', 1);
}
