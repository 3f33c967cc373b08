#pragma once

#include <QString>
#include <QStringList>

// Fixture files bound over system paths (the kernel's /proc files, the
// release files under /etc) that a probe opens by a fixed name. The binds
// live in a mount namespace of the calling thread alone, entered on
// construction, so the machine never sees them; children started from this
// thread inherit them. Entering the namespace needs root.
class PrivateMounts
{
public:
    PrivateMounts();
    ~PrivateMounts();
    PrivateMounts(const PrivateMounts &) = delete;
    PrivateMounts &operator=(const PrivateMounts &) = delete;

    // False, with the reason in error(), when no namespace could be entered.
    bool isActive() const;
    QString error() const;

    // Binds the fixture (relative to tests/fixtures) over `target`; false,
    // with the reason in error(), when the kernel refuses.
    bool bindFixture(const QString &fixture, const QString &target);

private:
    bool fail(const QString &what);

    bool m_active = false;
    QString m_error;
    QStringList m_targets;
};
