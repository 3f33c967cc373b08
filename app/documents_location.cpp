#include "documents_location.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

// A folder list holds a line for each of a handful of folders.
constexpr qint64 largestFolderList = 1 << 20;

} // namespace

QString documentsLocation()
{
    const QFileInfo folderList(QStandardPaths::writableLocation(QStandardPaths::ConfigLocation)
                               + QStringLiteral("/user-dirs.dirs"));
    if (folderList.exists() && (!folderList.isFile() || folderList.size() > largestFolderList))
        return QDir::homePath() + QStringLiteral("/Documents");
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}
