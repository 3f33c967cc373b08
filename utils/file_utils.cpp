#include "file_utils.h"
#include "file_utils_p.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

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

// Links to directories are followed, but never into a directory the walk is
// already inside: a link back to an ancestor would recurse without end.
bool linksBack(const QFileInfo &dir, const QStringList &enclosing, const char *function)
{
    if (!enclosing.contains(dir.canonicalFilePath()))
        return false;
    qWarning() << "[" << function << "]" << "skips a link back to an enclosing directory:"
               << dir.absoluteFilePath();
    return true;
}

void copyTree(const QString &srcDir, QString dstDir, QStringList enclosing)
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
    enclosing.append(source);
    const QFileInfoList entries = visibleEntries(srcDir);
    for (const QFileInfo &entry : entries) {
        const QString target = dstDir + entry.fileName();
        if (entry.isFile()) {
            if (!QFile::exists(target))
                QFile::copy(entry.absoluteFilePath(), target);
        } else if (entry.isDir() && !linksBack(entry, enclosing, "copyDirectory")) {
            copyTree(entry.absoluteFilePath(), target, enclosing);
        }
    }
}

void collectTree(const QString &dirPath, QStringList &files, QStringList enclosing)
{
    enclosing.append(QDir(dirPath).canonicalPath());
    const QFileInfoList entries = visibleEntries(dirPath);
    for (const QFileInfo &entry : entries) {
        if (entry.isFile())
            files.append(entry.absoluteFilePath());
        else if (entry.isDir() && !linksBack(entry, enclosing, "collectFiles"))
            collectTree(entry.absoluteFilePath(), files, enclosing);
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
    copyTree(srcDir, dstDir.isEmpty() ? QStringLiteral(".") : dstDir, {});
}

void collectFiles(const QString &dirPath, QStringList &files)
{
    collectTree(dirPath, files, {});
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
