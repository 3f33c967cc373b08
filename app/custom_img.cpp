/*
 * Resolves an image file name to a local-file URL by checking two folders in turn: the
 * application's Image folder, then a user-data folder. The CCustomImg getters only fix the file
 * name and the folders, and customImageFrom does the lookup.
 */
#include "custom_img.h"
#include "custom_img_p.h"

#include <QCoreApplication>
#include <QFileInfo>

CCustomImg::CCustomImg(QObject *parent)
    : QObject(parent)
{
}

QUrl customImageFrom(const QString &fileName, const QString &applicationDir,
                     const QString &userDataDir)
{
    // An empty name would turn both candidates into folder paths, which exist as directories, so
    // it is turned away before any disk check.
    if (fileName.isEmpty())
        return QUrl();
    const QString candidates[] = {
        applicationDir + QLatin1String("/Image/") + fileName,
        userDataDir + QLatin1Char('/') + fileName,
    };
    for (const QString &path : candidates) {
        if (QFileInfo::exists(path))
            return QUrl::fromLocalFile(path);
    }
    return QUrl();
}

QUrl CCustomImg::customImage(const QString &fileName) const
{
    return customImageFrom(fileName, QCoreApplication::applicationDirPath(),
                           QStringLiteral("/userdata/customResource"));
}

QUrl CCustomImg::userBackground() const
{
    return customImage(QStringLiteral("userBackground.png"));
}

QUrl CCustomImg::userCopyRight() const
{
    return customImage(QStringLiteral("userCopyRight.png"));
}

QUrl CCustomImg::userLogo() const
{
    return customImage(QStringLiteral("userLogo.png"));
}

QUrl CCustomImg::toUrl(const QString &text)
{
    // Tolerant mode accepts text with common mistakes, such as unencoded spaces, instead of
    // rejecting it.
    return QUrl(text, QUrl::TolerantMode);
}
