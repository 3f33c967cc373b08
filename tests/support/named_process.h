#pragma once

#include <QProcess>
#include <QString>

// A sleeping process of the test's own whose argv[0] is `name`, the way a
// login shell shows as "-bash" in ps. The constructor waits, bounded, until it
// sleeps; it is ended when the object goes.
class NamedProcess
{
public:
    explicit NamedProcess(const QString &name);
    ~NamedProcess();
    NamedProcess(const NamedProcess &) = delete;
    NamedProcess &operator=(const NamedProcess &) = delete;

    // The process runs under its name, so ps lists it so.
    bool isListed() const;
    // It is listed and blocked in its sleep: its start is over, and nothing
    // of it (its size, its entries in /proc) changes until it is killed.
    bool isAsleep() const;
    qint64 pid() const;
    // Its resident size in kB as the kernel reports it (VmRSS), 0 when unread.
    quint32 residentKb() const;
    // Waits, bounded, for the process to end by a signal.
    bool endsKilled();

private:
    QString m_name;
    QProcess m_process;
};

// A name that begins with "-", unique to this test program, and no prefix of
// another program's name.
QString optionLikeProcessName();
