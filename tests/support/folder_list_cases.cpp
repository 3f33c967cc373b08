/*
 * Supplies the shared cases of the desktop folder list. They are rows for a Qt data-driven test,
 * the step that puts each row's form on disk, and a table of file texts for readers of the list.
 * placeFolderList must be called with a row's form before the code under test runs. A form it does
 * not recognise, such as "none", leaves nothing at the path.
 */
#include "folder_list_cases.h"

#include "test_files.h"

#include <QDir>
#include <QtTest>

void addFolderListRows()
{
    // Each row streams its form first, then the expected documents folder, in this column order.
    QTest::addColumn<QString>("folderList");
    QTest::addColumn<QString>("documents");

    // Every form Qt cannot read as a folder list leaves the documents folder at this default.
    const QString fallback = QStringLiteral("Documents");
    QTest::newRow("no folder list") << QStringLiteral("none") << fallback;
    // The only row whose list Qt reads: placeFolderList points it at Papers below HOME.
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
    // The strings compared here must match the forms used in the rows above; a form that matches
    // none places nothing at all.
    if (form == QLatin1String("another folder"))
        writeFile(path, "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n");
    else if (form == QLatin1String("fifo"))
        makeFifo(path);
    else if (form == QLatin1String("directory") && !QDir().mkpath(path))
        qFatal("cannot make the directory %s", qPrintable(path));
    else if (form == QLatin1String("huge"))
        makeSparseFile(path, qint64(4) << 30);
}

QList<QPair<const char *, QByteArray>> folderListTexts()
{
    // The null QByteArray of "no file" differs from the empty but non-null "" of the next row, so
    // a reader tells them apart with isNull, not isEmpty. The NUL row passes its length, 33,
    // because the literal holds a NUL byte. Without the length the text would end at "Pa", and the
    // closing quote and line end would be lost.
    return {
        {"no file", QByteArray()},
        {"empty file", ""},
        {"as the desktop writes it",
         "# This file is written by xdg-user-dirs-update\n"
         "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n"
         "XDG_MUSIC_DIR=\"$HOME/Music\"\n"},
        {"other folders only", "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_MUSIC_DIR=\"$HOME/Music\"\n"},
        {"without quotes", "XDG_DOCUMENTS_DIR=$HOME/Papers\n"},
        {"absolute path", "XDG_DOCUMENTS_DIR=\"/srv/papers\"\n"},
        {"relative path", "XDG_DOCUMENTS_DIR=\"papers\"\n"},
        {"home itself", "XDG_DOCUMENTS_DIR=\"$HOME\"\n"},
        {"home with a slash", "XDG_DOCUMENTS_DIR=\"$HOME/\"\n"},
        {"home joined to a name", "XDG_DOCUMENTS_DIR=\"$HOMEpapers\"\n"},
        {"the root", "XDG_DOCUMENTS_DIR=\"/\"\n"},
        {"trailing slash", "XDG_DOCUMENTS_DIR=\"$HOME/Papers/\"\n"},
        {"two trailing slashes", "XDG_DOCUMENTS_DIR=\"$HOME/Papers//\"\n"},
        {"empty value", "XDG_DOCUMENTS_DIR=\n"},
        {"two quotes", "XDG_DOCUMENTS_DIR=\"\"\n"},
        {"one quote", "XDG_DOCUMENTS_DIR=\"\n"},
        {"one character in quotes", "XDG_DOCUMENTS_DIR=\"p\"\n"},
        {"opening quote only", "XDG_DOCUMENTS_DIR=\"$HOME/Papers\n"},
        {"quotes inside", "XDG_DOCUMENTS_DIR=\"$HOME/\"Papers\"\"\n"},
        {"home in the middle", "XDG_DOCUMENTS_DIR=\"/srv/$HOME/papers\"\n"},
        {"braced home", "XDG_DOCUMENTS_DIR=\"${HOME}/Papers\"\n"},
        {"last line decides", "XDG_DOCUMENTS_DIR=\"$HOME/First\"\nXDG_DOCUMENTS_DIR=\"$HOME/Second\"\n"},
        {"a later empty value decides", "XDG_DOCUMENTS_DIR=\"$HOME/First\"\nXDG_DOCUMENTS_DIR=\n"},
        {"a later line of another folder", "XDG_DOCUMENTS_DIR=\"$HOME/First\"\nXDG_MUSIC_DIR=\"$HOME/M\"\n"},
        {"no line end", "XDG_DOCUMENTS_DIR=\"$HOME/Papers\""},
        {"DOS line ends", "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\r\nXDG_MUSIC_DIR=\"$HOME/M\"\r\n"},
        {"carriage return alone", "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\rXDG_MUSIC_DIR=x\n"},
        {"blank before the key", " XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n"},
        {"blanks around the equals sign", "XDG_DOCUMENTS_DIR = \"$HOME/Papers\"\n"},
        {"commented out", "#XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n"},
        {"key in lower case", "XDG_documents_DIR=\"$HOME/Papers\"\n"},
        {"key without its prefix", "DOCUMENTS_DIR=\"$HOME/Papers\"\n"},
        {"a second _DIR= in the value", "XDG_DOCUMENTS_DIR=\"$HOME/a_DIR=b\"\n"},
        {"key ending in DOCUMENTS", "XDG_MY_DOCUMENTS_DIR=\"$HOME/Mine\"\n"},
        {"folder name in UTF-8", "XDG_DOCUMENTS_DIR=\"$HOME/\xe6\x96\x87\xe6\xa1\xa3\"\n"},
        {"byte order mark", "\xef\xbb\xbfXDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n"},
        {"bytes that are no UTF-8", "XDG_DOCUMENTS_DIR=\"$HOME/Pap\xe9rs\"\n"},
        {"NUL in the value", QByteArray("XDG_DOCUMENTS_DIR=\"$HOME/Pa\0ers\"\n", 33)},
        {"tab in the value", "XDG_DOCUMENTS_DIR=\"$HOME/Pa\tpers\"\n"},
        {"blank lines only", "\n\n\n"},
    };
}
