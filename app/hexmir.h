#pragma once

#include "disk.h"
#include "server_info.h"

#include <QList>
#include <QObject>
#include <QQmlListProperty>
#include <QString>

// The one object through which the inspection window reads its findings.
// The memory texts and the disk rows are renewed at each update(); the CPU
// frequency and the operating-system name are measured again on every read.
class Hexmir : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString memoryTotal READ memoryTotal NOTIFY infoChanged)
    Q_PROPERTY(QString memoryRatio READ memoryRatio NOTIFY infoChanged)
    Q_PROPERTY(QQmlListProperty<Disk> disks READ disks NOTIFY infoChanged)
    Q_PROPERTY(QString cpuFrequency READ cpuFrequency NOTIFY infoChanged)
    Q_PROPERTY(QString os READ os NOTIFY infoChanged)
    Q_PROPERTY(ServerInfo *serverinfo READ serverinfo NOTIFY infoChanged)

public:
    explicit Hexmir(QObject *parent = nullptr);

    QString memoryTotal() const { return m_memoryTotal; }
    QString memoryRatio() const { return m_memoryRatio; }
    QQmlListProperty<Disk> disks();
    QString cpuFrequency() const;
    QString os() const;
    ServerInfo *serverinfo() { return &m_serverInfo; }

    Q_INVOKABLE void update();

signals:
    void infoChanged();

private:
    static int diskCount(QQmlListProperty<Disk> *list);
    static Disk *diskAt(QQmlListProperty<Disk> *list, int index);

    QList<Disk> m_disks;
    QString m_memoryTotal;
    QString m_memoryRatio;
    ServerInfo m_serverInfo;
};
