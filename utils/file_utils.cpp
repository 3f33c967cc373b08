#include "file_utils.h"

#include "copy_guard.h"
#include "descriptor.h"
#include "directory_chain.h"
#include "directory_walk.h"
#include "file_copy.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QSet>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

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
    if (copyFileContents(in.get(), out.get()) && ::fchmod(out.get(), status.st_mode & 0777) == 0)
        return;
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

// A file that cannot be deleted (immutable, on a read-only mount, in a
// directory the user may not write) stays and is logged; one gone already
// is as deleted.
class FileDeletion : public WalkVisitor
{
public:
    explicit FileDeletion(const DirectoryWalk &walk)
        : m_walk(walk)
    {
    }

    void file(const WalkEntry &entry) override
    {
        if (::unlinkat(entry.directory, entry.name.constData(), 0) == 0 || errno == ENOENT)
            return;
        const int error = errno;
        qWarning() << "[" << "delFilesInDir" << "]" << "cannot delete:" << m_walk.pathText(entry.path) << ":"
                   << std::strerror(error);
    }

private:
    const DirectoryWalk &m_walk;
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
    if (const char *refusal = copyRefusal(destination, srcDir))
        return warnCopy(refusal, destination);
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
    FileDeletion deletion(walk);
    walk.run(deletion);
    return true;
}
