#include "private_mounts.h"

#include "fake_tools.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <sched.h>
#include <sys/mount.h>

PrivateMounts::PrivateMounts()
{
    if (::unshare(CLONE_NEWNS) != 0) {
        fail(QStringLiteral("cannot enter a mount namespace of its own (needs root)"));
        return;
    }
    // The root is usually a shared mount: without this a bind would reach
    // the machine's own namespace too.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        fail(QStringLiteral("cannot make the mounts private"));
        return;
    }
    m_active = true;
}

PrivateMounts::~PrivateMounts()
{
    // Later test functions of the same thread read the real files again.
    for (auto target = m_targets.crbegin(); target != m_targets.crend(); ++target)
        ::umount2(QFile::encodeName(*target).constData(), MNT_DETACH);
}

bool PrivateMounts::isActive() const
{
    return m_active;
}

QString PrivateMounts::error() const
{
    return m_error;
}

bool PrivateMounts::bindFixture(const QString &fixture, const QString &target)
{
    if (!m_active)
        return false;
    const QString source = fixturePath(fixture);
    if (::mount(QFile::encodeName(source).constData(), QFile::encodeName(target).constData(),
                nullptr, MS_BIND, nullptr)
        != 0)
        return fail(QStringLiteral("cannot bind %1 over %2").arg(source, target));
    m_targets << target;
    return true;
}

bool PrivateMounts::fail(const QString &what)
{
    m_error = what + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
    return false;
}
