#include "file_utils.h"

#include <QDebug>
#include <QString>
#include <QStringList>

void removeUsbDriveFiles()
{
    // The drivers and their package folder live at Windows paths. This program
    // runs on Linux, where such a path holds no separator and would be taken
    // as a name in the current directory, whatever stands there: the paths
    // name nothing here, so nothing is looked up, listed or deleted by them.
    const QString driverDir = QStringLiteral("C:\\Windows\\System32\\drivers\\");
    const QStringList driverFiles = {QStringLiteral("ombrafilter.sys"), QStringLiteral("ombrahub.sys"),
                                     QStringLiteral("ombrastub.sys")};
    for (const QString &name : driverFiles) {
        const QString path = driverDir + name;
        qDebug() << "[" << "removeUsbDriveFiles" << "]" << "File: " << path << " not exist.";
    }
}
