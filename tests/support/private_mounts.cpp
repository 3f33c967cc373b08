/*
 * Wraps mount(2) for tests that need recorded files at real paths. Every public helper goes
 * through the private mount(), which first makes sure the process has its own mount namespace
 * through available(), records each target that was mounted, and sets m_error when a step fails.
 * bindReadOnly adds a remount after the bind, and makeWritable stacks an overlay on a fresh tmpfs
 * over a directory. The destructor unmounts the recorded targets in reverse order, so a mount
 * placed over an earlier one comes off first.
 */
#include "private_mounts.h"

#include "fake_tools.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>

#include <sched.h>
#include <sys/mount.h>

// The static local runs the unshare and the propagation change at most once per process; later
// calls return the cached result, so a failure at the first call is never retried.
bool PrivateMounts::available()
{
    // Only the calling thread moves; everything the tests run, the children
    // they start among it, runs on that thread. Without a private propagation
    // the mounts would still reach the machine's own namespace.
    static const bool entered = ::unshare(CLONE_NEWNS) == 0
        && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    return entered;
}

PrivateMounts::~PrivateMounts()
{
    // Newest first: with makeWritable's tmpfs and the overlay whose upper and work lie on it, the
    // overlay is unmounted before the tmpfs it still uses.
    for (auto target = m_targets.crbegin(); target != m_targets.crend(); ++target) {
        // A failed unmount ends the test program instead of leaving the mount in place.
        if (::umount2(QFile::encodeName(*target).constData(), 0) != 0)
            qFatal("cannot unmount %s: %s", qPrintable(*target), std::strerror(errno));
    }
}

bool PrivateMounts::mount(const QString &what, const QString &target, const char *type,
                          unsigned long flags, const QByteArray &options)
{
    // Each mount passes this check, so none is made while the process is still in the machine's
    // namespace; m_error holds only the reason of the latest failure.
    if (!available()) {
        m_error = QStringLiteral("no mount namespace of the test's own (needs root)");
        return false;
    }
    // A null options array passes no data at all, while an empty non-null one would pass an empty
    // string.
    if (::mount(QFile::encodeName(what).constData(), QFile::encodeName(target).constData(), type,
                flags, options.isNull() ? nullptr : options.constData())
        != 0) {
        m_error = QStringLiteral("cannot mount %1 at %2: %3")
                      .arg(what, target, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    // Only mounts that succeeded are recorded, so the destructor never tries to undo one that was
    // not made.
    m_targets.append(target);
    return true;
}

bool PrivateMounts::bind(const QString &source, const QString &target)
{
    return mount(source, target, nullptr, MS_BIND, QByteArray());
}

bool PrivateMounts::bindReadOnly(const QString &source, const QString &target)
{
    // When the remount below fails, the bind stays recorded and the destructor still undoes it.
    if (!bind(source, target))
        return false;
    // A bind mount takes its flags only when mounted again.
    if (::mount(nullptr, QFile::encodeName(target).constData(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY,
                nullptr)
        != 0) {
        m_error = QStringLiteral("cannot make %1 read-only: %2")
                      .arg(target, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    return true;
}

bool PrivateMounts::bindFixture(const QString &fixture, const QString &target)
{
    return bind(fixturePath(fixture), target);
}

bool PrivateMounts::mountTmpfs(const QString &target, const QByteArray &options)
{
    return mount(QStringLiteral("tmpfs"), target, "tmpfs", 0, options);
}

bool PrivateMounts::mountKernelFileSystem(const QString &type, const QString &target)
{
    return mount(type, target, type.toLatin1().constData(), 0, QByteArray());
}

bool PrivateMounts::makeWritable(const QString &directory)
{
    // The writable layer lives on a file system of its own, as an overlay
    // needs, and not on the temporary directory's: that may be an overlay.
    m_layers.push_back(std::make_unique<QTemporaryDir>());
    // The QTemporaryDir is kept in m_layers, so its directory stays while the mounts on and below
    // it live.
    const QDir layer(m_layers.back()->path());
    if (!mountTmpfs(layer.path()))
        return false;
    // The upper and work directories must share a file system, here the fresh tmpfs.
    if (!layer.mkdir(QStringLiteral("upper")) || !layer.mkdir(QStringLiteral("work"))) {
        m_error = QStringLiteral("cannot make the layers below %1").arg(layer.path());
        return false;
    }
    // The directory is both the single lower layer and the target: its old contents show through,
    // and writes land in upper on the tmpfs, which goes with the object.
    return mountOverlay({directory}, layer.filePath(QStringLiteral("upper")),
                        layer.filePath(QStringLiteral("work")), directory);
}

bool PrivateMounts::mountOverlay(const QStringList &lowers, const QString &upper, const QString &work,
                                 const QString &target)
{
    // For lowers {"/a", "/b"}, upper "/u" and work "/w" the options read
    // "lowerdir=/a:/b,upperdir=/u,workdir=/w".
    const QByteArray options = "lowerdir=" + QFile::encodeName(lowers.join(QLatin1Char(':')))
        + ",upperdir=" + QFile::encodeName(upper) + ",workdir=" + QFile::encodeName(work);
    return mount(QStringLiteral("overlay"), target, "overlay", 0, options);
}
