#include "file_utils.h"
#include "file_utils_p.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPair>
#include <QSet>

#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>

QFileInfoList visibleEntries(const QString &dirPath)
{
    return QDir(dirPath).entryInfoList(QDir::Files | QDir::Dirs | QDir::Drives | QDir::NoDotAndDotDot);
}

namespace {

// `path` with the links of its existing part resolved and its missing tail
// kept as written, so that a destination not yet created can be compared too.
// The walk goes down from "/" and stops at the first missing name: it ends
// after at most as many steps as the path has names, however it is written.
QString resolvedPath(const QString &path)
{
    const QStringList names = QDir::cleanPath(QDir::current().absoluteFilePath(path))
                                  .split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString existing = QStringLiteral("/");
    int present = 0;
    while (present < names.size() && QFileInfo::exists(QDir(existing).filePath(names.at(present))))
        existing = QDir(existing).filePath(names.at(present++));
    const QStringList missing = names.mid(present);
    return QDir::cleanPath(QFileInfo(existing).canonicalFilePath() + QLatin1Char('/')
                           + missing.join(QLatin1Char('/')));
}

bool isSameOrBelow(const QString &path, const QString &dir)
{
    return path == dir || path.startsWith(dir.endsWith(QLatin1Char('/')) ? dir : dir + QLatin1Char('/'));
}

// A directory as the kernel knows it, whatever path leads to it: its device
// and inode. A path that cannot be examined (it vanished since it was listed)
// reads as device 0 and inode 0, which names no directory; its listing will
// be empty.
using DirectoryIdentity = QPair<quint64, quint64>;

DirectoryIdentity identityOf(const QString &path)
{
    struct stat status = {};
    ::stat(QFile::encodeName(path).constData(), &status);
    return {status.st_dev, status.st_ino};
}

// The kernel's own trees describe the running system rather than hold files,
// and their links lead anywhere: "/proc/self/root" to "/", the device links of
// sysfs across all of "/sys". A path that cannot be examined reads as no such
// tree.
bool isKernelPseudoTree(const QString &path)
{
    struct statfs fileSystem = {};
    ::statfs(QFile::encodeName(path).constData(), &fileSystem);
    return fileSystem.f_type == PROC_SUPER_MAGIC || fileSystem.f_type == SYSFS_MAGIC;
}

// The directories one walk has entered. A subdirectory that is no link is
// always entered, so a tree without links is walked as it stands. A link to a
// directory is followed only into a directory not entered before in this
// walk: a link back to an enclosing directory would recurse without end, and
// links that lead to one directory along several paths would double the walk
// at every level. Nor does a link lead the walk into the kernel's own trees,
// whether it points there itself or to a tree the kernel's is mounted in: a
// link to "/" would otherwise walk all of "/proc".
class WalkedDirectories
{
public:
    WalkedDirectories(const QString &root, const char *function)
        : m_entered{identityOf(root)}
        , m_function(function)
    {
    }

    // Whether to walk the directory listed as `dir`, which the walk reached
    // through a link when `belowLink`; records it when so.
    bool enter(const QFileInfo &dir, bool belowLink)
    {
        const DirectoryIdentity identity = identityOf(dir.absoluteFilePath());
        if (dir.isSymLink()) {
            if (m_entered.contains(identity))
                return skip("skips a link to a directory already walked:", dir);
            if (isKernelPseudoTree(dir.absoluteFilePath()))
                return skip("skips a link into a kernel pseudo file system:", dir);
        } else if (belowLink && isKernelPseudoTree(dir.absoluteFilePath())) {
            return skip("skips a kernel pseudo file system reached through a link:", dir);
        }
        m_entered.insert(identity);
        return true;
    }

private:
    bool skip(const char *reason, const QFileInfo &dir) const
    {
        qWarning() << "[" << m_function << "]" << reason << dir.absoluteFilePath();
        return false;
    }

    QSet<DirectoryIdentity> m_entered;
    const char *m_function;
};

void copyTree(const QString &srcDir, QString dstDir, WalkedDirectories &walked, bool belowLink)
{
    const QString source = QDir(srcDir).canonicalPath();
    // Copying a tree into itself would find the copy in the listing and go on
    // copying it forever.
    if (!source.isEmpty() && isSameOrBelow(resolvedPath(dstDir), source)) {
        qWarning() << "[" << "copyDirectory" << "]" << "dir_dst lies inside dir_src, not copied:"
                   << dstDir;
        return;
    }
    if (!QDir(dstDir).exists()) {
        qInfo() << "[" << "copyDirectory" << "]" << " dir_dst not exist.";
        QDir().mkpath(dstDir);
    }
    if (!dstDir.endsWith(QLatin1Char('/')) && !dstDir.endsWith(QLatin1Char('\\')))
        dstDir += QLatin1Char('/');
    const QFileInfoList entries = visibleEntries(srcDir);
    for (const QFileInfo &entry : entries) {
        const QString target = dstDir + entry.fileName();
        if (entry.isFile()) {
            if (!QFile::exists(target))
                QFile::copy(entry.absoluteFilePath(), target);
        } else if (entry.isDir() && walked.enter(entry, belowLink)) {
            copyTree(entry.absoluteFilePath(), target, walked, belowLink || entry.isSymLink());
        }
    }
}

void collectTree(const QString &dirPath, QStringList &files, WalkedDirectories &walked,
                 bool belowLink)
{
    const QFileInfoList entries = visibleEntries(dirPath);
    for (const QFileInfo &entry : entries) {
        if (entry.isFile())
            files.append(entry.absoluteFilePath());
        else if (entry.isDir() && walked.enter(entry, belowLink))
            collectTree(entry.absoluteFilePath(), files, walked, belowLink || entry.isSymLink());
    }
}

} // namespace

bool dirIsEmpty(const QString &dirPath)
{
    return visibleEntries(dirPath).isEmpty();
}

void copyDirectory(const QString &srcDir, const QString &dstDir)
{
    // An empty destination names the current directory, as it does for QDir;
    // with the separator appended it would name "/" instead.
    WalkedDirectories walked(srcDir, "copyDirectory");
    copyTree(srcDir, dstDir.isEmpty() ? QStringLiteral(".") : dstDir, walked, false);
}

void collectFiles(const QString &dirPath, QStringList &files)
{
    WalkedDirectories walked(dirPath, "collectFiles");
    collectTree(dirPath, files, walked, false);
}

bool delFilesInDir(const QString &dirPath)
{
    if (dirPath.isEmpty()) {
        qCritical() << "[" << "delFilesInDir" << "]" << " string is empty.";
        return false;
    }
    QDir dir(dirPath);
    if (!dir.exists()) {
        qCritical() << "[" << "delFilesInDir" << "]" << " dir is empty.";
        return false;
    }
    const QFileInfoList entries = visibleEntries(dirPath);
    for (const QFileInfo &entry : entries) {
        if (entry.isFile())
            dir.remove(entry.fileName());
        // Deletion stays inside the tree: a link to a directory elsewhere (or
        // to an ancestor) is left alone rather than emptied.
        else if (!entry.isSymLink())
            delFilesInDir(entry.absoluteFilePath());
    }
    return true;
}
