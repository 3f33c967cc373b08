#include "documents_location.h"

#include "small_file.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTextStream>

namespace {

// The folder the folder list names for documents, in the form Qt 5.15 reads
// it from the lines XDG_DOCUMENTS_DIR="$HOME/Documents": the last such line
// decides; null when none names it.
QString documentsFolderIn(const QByteArray &folderList)
{
    QTextStream stream(folderList);
    const QRegularExpression folderLine(QStringLiteral("^XDG_(.*)_DIR=(.*)$"));
    QString folder;
    while (!stream.atEnd()) {
        const QString line = stream.readLine();
        const QRegularExpressionMatch match = folderLine.match(line);
        if (!match.hasMatch() || match.capturedView(1) != QLatin1String("DOCUMENTS"))
            continue;
        QStringView value = match.capturedView(2);
        if (value.length() > 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
            value = value.mid(1, value.length() - 2);
        folder = value.startsWith(QLatin1String("$HOME")) ? QDir::homePath() + value.mid(5).toString()
                                                          : value.toString();
        if (folder.length() > 1 && folder.endsWith(QLatin1Char('/')))
            folder.chop(1);
    }
    return folder;
}

} // namespace

QString documentsLocation()
{
    QString configHome = QFile::decodeName(qgetenv("XDG_CONFIG_HOME"));
    if (configHome.isEmpty())
        configHome = QDir::homePath() + QStringLiteral("/.config");
    // A folder list holds a line for each of a handful of folders.
    const SmallFile folderList = readSmallFile(configHome + QStringLiteral("/user-dirs.dirs"),
                                               smallFileLimit);
    const QString folder = folderList.read() ? documentsFolderIn(folderList.content) : QString();
    return folder.isNull() ? QDir::homePath() + QStringLiteral("/Documents") : folder;
}
