#include "folder_list_cases.h"

#include "test_files.h"

#include <QDir>
#include <QtTest>

void addFolderListRows()
{
    QTest::addColumn<QString>("folderList");
    QTest::addColumn<QString>("documents");

    const QString fallback = QStringLiteral("Documents");
    QTest::newRow("no folder list") << QStringLiteral("none") << fallback;
    QTest::newRow("folder list names another folder")
            << QStringLiteral("another folder") << QStringLiteral("Papers");
    // Opened, it would wait for a writer for good.
    QTest::newRow("folder list is a FIFO") << QStringLiteral("fifo") << fallback;
    QTest::newRow("folder list is a directory") << QStringLiteral("directory") << fallback;
    // Qt would read it for a minute, then run out of memory.
    QTest::newRow("folder list of 4 GB") << QStringLiteral("huge") << fallback;
}

void placeFolderList(const QString &path, const QString &form)
{
    if (form == QLatin1String("another folder"))
        writeFile(path, "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n");
    else if (form == QLatin1String("fifo"))
        makeFifo(path);
    else if (form == QLatin1String("directory") && !QDir().mkpath(path))
        qFatal("cannot make the directory %s", qPrintable(path));
    else if (form == QLatin1String("huge"))
        makeSparseFile(path, qint64(4) << 30);
}
