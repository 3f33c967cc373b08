#include "file_utils.h"

#include "descriptor.h"
#include "directory_chain.h"
#include "directory_walk.h"
#include "small_file.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QSet>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

// The directory `path` names, or the nearest existing one it would be
// created below, and every directory above it. The path is followed as the
// kernel follows it, ".." after a link included, and directories are compared,
// not texts: a link into the source is caught as well as the source's own
// name. Each step costs one name, however the path is written.
struct Ancestry
{
    QSet<DirectoryIdentity> directories;
    // The file systems of which one of them is the root of a bind mount of a
    // directory: above it lies the mount's place, not the directory's own
    // parents.
    QSet<dev_t> boundDirectories;
};

// The mounts that show a directory below their file system's own root, by
// mount id, read from the mount table when first asked for: one walk up a
// path asks at each mount it crosses.
class BindMounts
{
public:
    // Whether the mount `id` is one; true when the table cannot be read.
    bool contains(quint64 id)
    {
        if (!m_read) {
            const SmallFile table = readSmallFile(QStringLiteral("/proc/self/mountinfo"), smallFileLimit);
            for (const QByteArray &line : table.content.split('\n')) {
                const QList<QByteArray> fields = line.split(' ');
                if (fields.size() > 4 && fields.at(3) != "/")
                    m_mounts.insert(fields.at(0).toULongLong());
            }
            m_readable = table.read();
            m_read = true;
        }
        return !m_readable || m_mounts.contains(id);
    }

private:
    QSet<quint64> m_mounts;
    bool m_read = false;
    bool m_readable = false;
};

// Whether the directory `at` may be the root of a bind mount of a
// directory; what the kernel or the mount table cannot tell counts as one.
bool mayBeBoundDirectory(int at, BindMounts &bindMounts)
{
    struct statx status = {};
    if (::statx(at, "", AT_EMPTY_PATH, STATX_BASIC_STATS | STATX_MNT_ID, &status) != 0
        || !(status.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) || !(status.stx_mask & STATX_MNT_ID))
        return true;
    if (!(status.stx_attributes & STATX_ATTR_MOUNT_ROOT))
        return false;
    return bindMounts.contains(status.stx_mnt_id);
}

Ancestry ancestryOf(const QString &path)
{
    int at = ::open(path.startsWith(QLatin1Char('/')) ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    const QStringList names = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString &name : names) {
        const int next = ::openat(at, QFile::encodeName(name).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (next < 0)
            break;
        ::close(at);
        at = next;
    }
    Ancestry ancestry;
    BindMounts bindMounts;
    struct stat status = {};
    while (at >= 0 && ::fstat(at, &status) == 0) {
        const DirectoryIdentity identity = DirectoryIdentity::of(status);
        ancestry.directories.insert(identity);
        if (mayBeBoundDirectory(at, bindMounts))
            ancestry.boundDirectories.insert(status.st_dev);
        const int parent = ::openat(at, "..", O_PATH | O_DIRECTORY | O_CLOEXEC);
        // "/" is its own parent.
        struct stat parentStatus = {};
        const bool top = parent >= 0 && ::fstat(parent, &parentStatus) == 0
                         && DirectoryIdentity::of(parentStatus) == identity;
        ::close(at);
        at = parent;
        if (top) {
            ::close(at);
            at = -1;
        }
    }
    if (at >= 0)
        ::close(at);
    return ancestry;
}

// Looks for the directories of an ancestry in a tree, entering none below
// the first found.
class AncestorSearch : public WalkVisitor
{
public:
    explicit AncestorSearch(const QSet<DirectoryIdentity> &ancestors)
        : m_ancestors(ancestors)
    {
    }

    bool found() const { return m_found; }

    void file(const WalkEntry &) override {}
    bool enter(const WalkEntry &, const struct stat &status) override
    {
        m_found = m_found || m_ancestors.contains(DirectoryIdentity::of(status));
        return !m_found;
    }

private:
    const QSet<DirectoryIdentity> &m_ancestors;
    bool m_found = false;
};

// Copying a tree into itself would find the copy in the listing and go on
// copying it forever.
bool destinationInsideSource(const QString &destination, const QString &srcDir)
{
    struct stat source = {};
    if (::stat(QFile::encodeName(srcDir.isEmpty() ? QStringLiteral(".") : srcDir).constData(), &source) != 0
        || !S_ISDIR(source.st_mode))
        return false;
    const Ancestry ancestry = ancestryOf(destination);
    if (ancestry.directories.contains(DirectoryIdentity::of(source)))
        return true;
    if (!ancestry.boundDirectories.contains(source.st_dev))
        return false;
    // A directory of the source bound at or above the destination is seen
    // from there only by walking the source. Links are left to the copy,
    // which refuses to enter a directory of the destination.
    DirectoryWalk walk(srcDir, nullptr, DirectoryWalk::Links::Keep);
    AncestorSearch search(ancestry.directories);
    walk.run(search);
    return search.found();
}

void warnCopy(const char *reason, const QString &path)
{
    qWarning() << "[" << "copyDirectory" << "]" << reason << path;
}

// Copies the regular file `name` of `from` to a new file of that name in
// `to`. What is opened is what is checked, and without waiting: a FIFO, a
// device or a file that `walk` would not hand on at the name is not read.
// The new file is made beside no other: one already there (a link planted
// there included) is kept as it stands.
void copyFile(const DirectoryWalk &walk, int from, int to, const QByteArray &name, const QString &source,
              const QString &target)
{
    const Descriptor in(::openat(from, name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat status = {};
    if (in.get() < 0 || ::fstat(in.get(), &status) != 0)
        return warnCopy("cannot read, not copied:", source);
    if (!S_ISREG(status.st_mode))
        return warnCopy("not a regular file, not copied:", source);
    if (!walk.mayRead(in.get()))
        return warnCopy("a file of a kernel pseudo file system, not copied:", source);
    const Descriptor out(::openat(to, name.constData(),
                                  O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0600));
    if (out.get() < 0) {
        if (errno != EEXIST)
            warnCopy("cannot create, not copied:", target);
        return;
    }
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(in.get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            if (got == 0 && ::fchmod(out.get(), status.st_mode & 0777) == 0)
                return;
            break;
        }
        ssize_t written = 0;
        while (written < got) {
            const ssize_t now = ::write(out.get(), buffer + written, size_t(got - written));
            if (now < 0 && errno == EINTR)
                continue;
            if (now <= 0)
                break;
            written += now;
        }
        if (written < got)
            break;
    }
    ::unlinkat(to, name.constData(), 0);
    warnCopy("cannot copy:", source);
}

// The copy beside the walk of the source: each directory the walk enters is
// made (when missing) and entered in the destination, relative to the one
// above it.
class TreeCopy : public WalkVisitor
{
public:
    // Beside the walk's own: the destination's chain, and the source file
    // and the new one of a copy.
    static constexpr int chains = 1;
    static constexpr int descriptors = 2;

    TreeCopy(const DirectoryWalk &walk, int destination, const QString &destinationText)
        : m_walk(walk)
        , m_chain(destination, walk.openLevels())
        , m_destinations{m_chain.currentIdentity()}
        , m_text(destinationText)
    {
    }

    void file(const WalkEntry &entry) override
    {
        if (!m_lost)
            copyFile(m_walk, entry.directory, m_chain.current(), entry.name, m_walk.pathText(entry.path),
                     target(entry));
    }

    bool enter(const WalkEntry &entry, const struct stat &status) override
    {
        if (m_lost)
            return false;
        // A directory of the copy reached again in the source, through a
        // link to the destination, would be copied into itself for ever.
        if (m_destinations.contains(DirectoryIdentity::of(status))) {
            warnCopy("dir_dst lies inside dir_src, not copied:", target(entry));
            return false;
        }
        struct stat existing;
        if (::fstatat(m_chain.current(), entry.name.constData(), &existing, AT_SYMLINK_NOFOLLOW) != 0
            && errno == ENOENT) {
            qInfo() << "[" << "copyDirectory" << "]" << " dir_dst not exist.";
            ::mkdirat(m_chain.current(), entry.name.constData(), 0777);
        }
        struct stat made = {};
        if (m_chain.enter(entry.name, false, made) < 0) {
            warnCopy("cannot open dir_dst, not copied:", target(entry));
            return false;
        }
        m_destinations.insert(DirectoryIdentity::of(made));
        return true;
    }

    void leave(const WalkEntry &entry) override
    {
        if (!m_lost && !m_chain.leave()) {
            m_lost = true;
            warnCopy("stops, the destination was moved while copied:", target(entry));
        }
    }

private:
    QString target(const WalkEntry &entry) const { return m_text + QFile::decodeName(entry.path); }

    const DirectoryWalk &m_walk;
    DirectoryChain m_chain;
    QSet<DirectoryIdentity> m_destinations;
    const QString m_text;
    bool m_lost = false;
};

// The list holds texts: a file whose name does not read as one (Latin-1 or
// GBK bytes in a UTF-8 system) would be listed under a name that opens
// nothing, so it is logged instead.
class FileCollection : public WalkVisitor
{
public:
    FileCollection(const DirectoryWalk &walk, QStringList &files)
        : m_walk(walk)
        , m_files(files)
    {
    }

    void file(const WalkEntry &entry) override
    {
        const QString path = m_walk.pathText(entry.path);
        if (QFile::encodeName(QFile::decodeName(entry.path)) == entry.path)
            m_files.append(path);
        else
            qWarning() << "[" << "collectFiles" << "]"
                       << "skips a name that is no text:" << path;
    }

private:
    const DirectoryWalk &m_walk;
    QStringList &m_files;
};

class FileDeletion : public WalkVisitor
{
public:
    void file(const WalkEntry &entry) override { ::unlinkat(entry.directory, entry.name.constData(), 0); }
};

} // namespace

bool dirIsEmpty(const QString &dirPath)
{
    return directoryHoldsNothingVisible(dirPath, "dirIsEmpty");
}

void copyDirectory(const QString &srcDir, const QString &dstDir)
{
    // An empty destination names the current directory, as it does for QDir;
    // with the separator appended it would name "/" instead.
    const QString destination = dstDir.isEmpty() ? QStringLiteral(".") : dstDir;
    if (destinationInsideSource(destination, srcDir)) {
        warnCopy("dir_dst lies inside dir_src, not copied:", destination);
        return;
    }
    if (!QDir(destination).exists()) {
        qInfo() << "[" << "copyDirectory" << "]" << " dir_dst not exist.";
        QDir().mkpath(destination);
    }
    const int opened = ::open(QFile::encodeName(destination).constData(),
                              O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (opened < 0)
        return warnCopy("cannot open dir_dst, not copied:", destination);
    const QString text = destination.endsWith(QLatin1Char('/')) || destination.endsWith(QLatin1Char('\\'))
                             ? destination
                             : destination + QLatin1Char('/');
    DirectoryWalk walk(srcDir, "copyDirectory", DirectoryWalk::Links::Follow, TreeCopy::chains,
                       TreeCopy::descriptors);
    TreeCopy copy(walk, opened, text);
    walk.run(copy);
}

void collectFiles(const QString &dirPath, QStringList &files)
{
    DirectoryWalk walk(dirPath, "collectFiles", DirectoryWalk::Links::Follow);
    FileCollection collection(walk, files);
    walk.run(collection);
}

bool delFilesInDir(const QString &dirPath)
{
    if (dirPath.isEmpty()) {
        qCritical() << "[" << "delFilesInDir" << "]" << " string is empty.";
        return false;
    }
    if (!QDir(dirPath).exists()) {
        qCritical() << "[" << "delFilesInDir" << "]" << " dir is empty.";
        return false;
    }
    // Deletion stays inside the tree: a link to a directory elsewhere (or to
    // an ancestor) is left alone rather than emptied.
    DirectoryWalk walk(dirPath, "delFilesInDir", DirectoryWalk::Links::Keep);
    FileDeletion deletion;
    walk.run(deletion);
    return true;
}
