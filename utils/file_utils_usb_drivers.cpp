#include "file_utils.h"
#include "file_utils_p.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

void removeUsbDriveFiles()
{
    const QString driverDir = QStringLiteral("C:\\Windows\\System32\\drivers\\");
    const QStringList driverFiles = {QStringLiteral("ombrafilter.sys"), QStringLiteral("ombrahub.sys"),
                                     QStringLiteral("ombrastub.sys")};
    for (const QString &name : driverFiles) {
        const QString path = driverDir + name;
        if (!QFile::exists(path)) {
            qDebug() << "[" << "removeUsbDriveFiles" << "]" << "File: " << path << " not exist.";
        } else if (QFile::remove(path)) {
            qDebug() << "[" << "removeUsbDriveFiles" << "]" << "Remove " << path << " success.";
        } else {
            qCritical() << "[" << "removeUsbDriveFiles" << "]" << "Remove " << path << " failed.";
        }
    }

    const QStringList packagePrefixes = {QStringLiteral("ombrastub"), QStringLiteral("ombrahub")};
    const QFileInfoList entries =
        visibleEntries(QStringLiteral("C:\\Windows\\System32\\DriverStore\\FileRepository\\"));
    for (const QFileInfo &entry : entries) {
        for (const QString &prefix : packagePrefixes) {
            if (!entry.fileName().startsWith(prefix))
                continue;
            const QString path = entry.absoluteFilePath();
            // removeRecursively reports a plain file as removed without touching it.
            const bool removed = entry.isDir() ? QDir(path).removeRecursively() : QFile::remove(path);
            if (removed)
                qDebug() << "[" << "removeUsbDriveFiles" << "]" << "Remove path: " << path << " success.";
            else
                qCritical() << "[" << "removeUsbDriveFiles" << "]" << "Remove path: " << path << " failed.";
        }
    }
}
