#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <vector>

// Mounts that only this test process sees. The process enters a mount
// namespace of its own, so recorded files can stand at the real paths that the
// live probes read ("/proc/cpuinfo", "/etc/os-release", "/dev/input") while the
// machine and every other process keep theirs. Entering the namespace needs
// root; the mounts of an object are undone, newest first, when it goes.
class PrivateMounts
{
public:
    PrivateMounts() = default;
    ~PrivateMounts();
    PrivateMounts(const PrivateMounts &) = delete;
    PrivateMounts &operator=(const PrivateMounts &) = delete;

    // Whether this process has a mount namespace of its own; the first call
    // enters one. False without root.
    static bool available();

    // `source`, a file or directory, shows at `target`, which must exist.
    bool bind(const QString &source, const QString &target);
    // As bind(), but nothing can be written, changed or removed at `target`.
    bool bindReadOnly(const QString &source, const QString &target);
    // The fixture file (relative to tests/fixtures) shows at `target`.
    bool bindFixture(const QString &fixture, const QString &target);
    // An empty file system in memory shows at `target`, which must exist,
    // with tmpfs's `options` ("size=...,nr_inodes=...") when given.
    bool mountTmpfs(const QString &target, const QByteArray &options = QByteArray());
    // A fresh instance of the kernel's file system `type` ("proc", "sysfs",
    // "tracefs", ...) shows at `target`, which must exist.
    bool mountKernelFileSystem(const QString &type, const QString &target);
    // An overlay shows at `target`: the `lowers` (the first on top) below the
    // writable `upper`, with `work` beside it on the same file system. The
    // kernel takes the paths as written, relative ones from the current
    // directory.
    bool mountOverlay(const QStringList &lowers, const QString &upper, const QString &work,
                      const QString &target);
    // The directory becomes writable for this process alone: what is written,
    // changed or removed below it lasts as long as the object.
    bool makeWritable(const QString &directory);

    // The reason the last call failed.
    QString error() const { return m_error; }

private:
    bool mount(const QString &what, const QString &target, const char *type, unsigned long flags,
               const QByteArray &options);

    std::vector<std::unique_ptr<QTemporaryDir>> m_layers;
    QStringList m_targets;
    QString m_error;
};
