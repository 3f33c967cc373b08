#pragma once

#include <QObject>
#include <QString>

// One row of the window's disk list. The facade sets a row once and keeps
// copies by value; the properties are constant, so QML never re-reads a row
// and the facade replaces all rows at each refresh instead.
class Disk : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString partition READ partition CONSTANT)
    Q_PROPERTY(QString capability READ capability CONSTANT)
    Q_PROPERTY(QString usecapability READ usecapability CONSTANT)
    Q_PROPERTY(QString ratio READ ratio CONSTANT)
    Q_PROPERTY(QString availablecapability READ availablecapability CONSTANT)

public:
    explicit Disk(QObject *parent = nullptr);
    // Copy and assignment take the four texts only: the copy has no parent,
    // name or connections, and an assigned row keeps its own. The facade
    // keeps its rows by value in a QList, which needs both.
    Disk(const Disk &other);
    Disk &operator=(const Disk &other);

    QString partition() const { return m_partition; }
    QString capability() const { return m_capability; }
    QString usecapability() const { return m_usecapability; }
    QString ratio() const { return m_ratio; }
    // Total minus used, worked out from the texts as stored (already rounded);
    // never below 0.
    QString availablecapability() const;

    void setPartition(const QString &partition) { m_partition = partition; }
    void setCapability(const QString &capability) { m_capability = capability; }
    void setUsecapability(const QString &usecapability) { m_usecapability = usecapability; }
    void setRatio(const QString &ratio) { m_ratio = ratio; }

private:
    QString m_partition;
    QString m_capability;
    QString m_usecapability;
    QString m_ratio;
};
