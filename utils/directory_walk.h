#pragma once

#include "directory_chain.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>

#include <sys/stat.h>

#include <memory>

// An entry of a directory as a walk gives it, valid while the visitor is
// called. Its name is the directory's bytes, whether or not they read as text.
struct WalkEntry
{
    // The descriptor of the directory that holds the entry, open while the
    // visitor is called; -1 in leave().
    int directory;
    const QByteArray &name;
    // The entry below the walk's start, names joined by "/": one path that
    // the walk lengthens and shortens as it goes, so that its memory grows
    // with the depth, not with its square.
    const QByteArray &path;
    bool isLink;
};

// What a walk does with the files and directories it finds.
class WalkVisitor
{
public:
    virtual ~WalkVisitor() = default;
    // A file, or a link to one.
    virtual void file(const WalkEntry &entry) = 0;
    // Whether to walk the subdirectory `entry`, opened and found to be the
    // directory of `status`.
    virtual bool enter(const WalkEntry &entry, const struct stat &status)
    {
        Q_UNUSED(entry)
        Q_UNUSED(status)
        return true;
    }
    // Back from a subdirectory that enter() accepted.
    virtual void leave(const WalkEntry &entry) { Q_UNUSED(entry) }
};

// A walk of the tree below a directory through directory descriptors: each
// subdirectory is opened relative to its parent, never by a path, so an entry
// exchanged for a link after the listing does not lead the walk elsewhere,
// and no depth makes a path too long.
//
// Each directory's entries come as QDir lists them by default: files (a link
// to a file counting as that file) and directories, without hidden entries,
// names compared without regard to case. Each directory is entered once
// however it is reached, a directory of the tree under its own name: a link
// to it is passed over, whichever comes first. No directory or file of a
// kernel pseudo file system (proc, sysfs, cgroup, tracefs, ...) is entered or
// handed on unless the walk starts in one. Each directory or file left alone,
// and each directory that cannot be read, is logged under the caller's name.
//
// The directories held open are sized to the descriptors the process may
// still open; a walk left too few walks nothing, and says so.
class DirectoryWalk
{
public:
    enum class Links {
        Follow, // a link to a directory is walked as that directory
        Keep,   // a link to a directory is left alone, without a word
    };

    // Logs under the name `function`, or not at all when it is null. The
    // visitor holds `chainsBeside` directory chains as deep as the walk's own
    // and `descriptorsBeside` more descriptors while it is called.
    DirectoryWalk(const QString &start, const char *function, Links links, int chainsBeside = 0,
                  int descriptorsBeside = 0);

    // Walks the whole tree. A start that is missing or no directory holds
    // nothing, without a word.
    void run(WalkVisitor &visitor);

    // The path of an entry, the start written absolute and clean as
    // QFileInfo::absoluteFilePath writes it.
    QString pathText(const QByteArray &path) const;

    // Whether the file that `fd` was opened to read, a file the walk handed
    // on, may be read: no file of a kernel pseudo file system but the start's,
    // whatever took the name's place since the walk looked at it.
    bool mayRead(int fd) const;

    // The directories each chain of the walk and of its visitor may hold
    // open; 0 when too few descriptors are left for any walk.
    std::size_t openLevels() const { return m_openLevels; }

private:
    struct Listed;

    void walk(int start, WalkVisitor &visitor);
    const QSet<DirectoryIdentity> &treeDirectories(int start);
    bool isForeignKernelFile(int directory, const Listed &listed) const;
    bool isForeignKernelTree(dev_t device, int fd) const;
    void warn(const char *reason, const QByteArray &path) const;
    void warnUnreadable(const QByteArray &path, int error) const;

    QString m_start;
    QString m_startText;
    const char *m_function;
    Links m_links;
    std::size_t m_openLevels;
    dev_t m_startDevice = 0;
    // The directories of the tree itself, reached from the start without a
    // link: found when a walk that follows links first meets one.
    std::unique_ptr<QSet<DirectoryIdentity>> m_treeDirectories;
    // Whether each file system met, by device, is a kernel pseudo file
    // system.
    mutable QHash<dev_t, bool> m_kernelDevices;
};

// Whether the directory is missing or holds no visible file or directory; it
// stops at the first visible entry. A directory that cannot be read is
// logged under `function` and not called empty.
bool directoryHoldsNothingVisible(const QString &path, const char *function);
