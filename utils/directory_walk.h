#pragma once

#include <QByteArray>
#include <QString>

#include <sys/stat.h>

// An entry of a directory as a walk gives it. Its name is the directory's
// bytes, whether or not they read as text.
struct WalkEntry
{
    // The descriptor of the directory that holds the entry, open while the
    // visitor is called.
    int directory;
    QByteArray name;
    // The entry below the walk's start, names joined by "/".
    QByteArray path;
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
// however it is reached, and none of a kernel pseudo file system (proc,
// sysfs, cgroup, tracefs, ...) unless the walk starts in it. Each directory
// left alone or that cannot be read is logged under the caller's name.
class DirectoryWalk
{
public:
    enum class Links {
        Follow, // a link to a directory is walked as that directory
        Keep,   // a link to a directory is left alone, without a word
    };

    // Logs under the name `function`, or not at all when it is null.
    DirectoryWalk(const QString &start, const char *function, Links links);

    // Walks the whole tree. A start that is missing or no directory holds
    // nothing, without a word.
    void run(WalkVisitor &visitor);

    // The path of an entry, the start written absolute and clean as
    // QFileInfo::absoluteFilePath writes it.
    QString pathText(const QByteArray &path) const;

private:
    void warn(const char *reason, const QByteArray &path) const;
    void warnUnreadable(const QByteArray &path, int error) const;
    const char *skipReason(int directory, const struct stat &status, bool isLink, bool belowLink) const;

    QString m_start;
    QString m_startText;
    const char *m_function;
    Links m_links;
    dev_t m_startDevice = 0;
};

// Whether the directory is missing or holds no visible file or directory; it
// stops at the first visible entry. A directory that cannot be read is
// logged under `function` and not called empty.
bool directoryHoldsNothingVisible(const QString &path, const char *function);
