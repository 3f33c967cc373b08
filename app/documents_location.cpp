#include "documents_location.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

QString documentsLocation()
{
    const QFileInfo folderList(QStandardPaths::writableLocation(QStandardPaths::ConfigLocation)
                               + QStringLiteral("/user-dirs.dirs"));
    if (folderList.exists() && !folderList.isFile())
        return QDir::homePath() + QStringLiteral("/Documents");
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}
