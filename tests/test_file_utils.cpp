#include "file_utils.h"
#include "test_files.h"
#include "log_capture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

namespace {



// Creates the entries below `dir`: a name ending in "/" is a directory, one
// holding " -> " a symbolic link to the text after the arrow, any other a file
// holding its own name.
void create(const QString &dir, const QStringList &entries)
{
    for (const QString &entry : entries) {
        const QString path = dir + QLatin1Char('/') + entry.section(QStringLiteral(" -> "), 0, 0);
        if (entry.contains(QStringLiteral(" -> "))) {
            QVERIFY(QFile::link(entry.section(QStringLiteral(" -> "), 1), path));
        } else if (entry.endsWith(QLatin1Char('/'))) {
            QVERIFY(QDir().mkpath(path));
        } else {
            writeFile(path, QFile::encodeName(entry));
        }
    }
}

// The tree of the directory tests: hidden entries, a link to a file, a link
// back to the root of the tree and a link to a directory outside it.
void createSourceTree(const QString &root)
{
    create(root, {QStringLiteral("src/a.txt"), QStringLiteral("src/.hidden"),
                  QStringLiteral("src/.hiddendir/h.txt"), QStringLiteral("src/B/b.txt"),
                  QStringLiteral("src/B/C/c.txt"), QStringLiteral("src/empty/"),
                  QStringLiteral("other/o.txt"), QStringLiteral("src/B/loop -> .."),
                  QStringLiteral("src/link-to-a -> a.txt"), QStringLiteral("src/outside -> ../other")});
}

// The visible files below `dir`, relative to it, in walk order.
QStringList filesBelow(const QString &dir)
{
    QStringList files;
    collectFiles(dir, files);
    for (QString &file : files)
        file = QDir(dir).relativeFilePath(file);
    return files;
}

const QStringList visibleSourceFiles = {QStringLiteral("a.txt"), QStringLiteral("B/b.txt"),
                                        QStringLiteral("B/C/c.txt"), QStringLiteral("link-to-a"),
                                        QStringLiteral("outside/o.txt")};

// Makes `path` the current directory while it lives.
class CurrentDir
{
public:
    explicit CurrentDir(const QString &path)
        : m_saved(QDir::currentPath())
    {
        QDir::setCurrent(path);
    }
    ~CurrentDir() { QDir::setCurrent(m_saved); }

private:
    QString m_saved;
};

// Runs in a directory of its own: on Linux the Windows driver paths are
// names relative to the current directory.
class ScratchCurrentDir
{
public:
    ScratchCurrentDir()
        : m_current(m_dir.path())
    {
    }

private:
    QTemporaryDir m_dir;
    CurrentDir m_current;
};

} // namespace

class TestFileUtils : public QObject
{
    Q_OBJECT

private slots:
    void dirIsEmpty_countsVisibleEntriesOnly_data();
    void dirIsEmpty_countsVisibleEntriesOnly();
    void collectFiles_listsEveryVisibleFileOnce();
    void copyDirectory_copiesVisibleTreeKeepingExistingFiles_data();
    void copyDirectory_copiesVisibleTreeKeepingExistingFiles();
    void copyDirectory_refusesDestinationInsideSource_data();
    void copyDirectory_refusesDestinationInsideSource();
    void copyDirectory_doesNotCopyDestinationIntoItselfThroughLink();
    void copyDirectory_resolvesAnyDestination_data();
    void copyDirectory_resolvesAnyDestination();
    void delFilesInDir_deletesFilesKeepsDirectories();
    void delFilesInDir_refusesEmptyOrMissingPath_data();
    void delFilesInDir_refusesEmptyOrMissingPath();
    void removeUsbDriveFiles_logsMissingDriverFiles();
    void removeUsbDriveFiles_removesDriversAndTheirPackages();
};

void TestFileUtils::dirIsEmpty_countsVisibleEntriesOnly_data()
{
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<bool>("empty");
    QTest::newRow("missing") << QStringList() << true;
    QTest::newRow("no entries") << QStringList{QStringLiteral("dir/")} << true;
    QTest::newRow("only hidden entries")
        << QStringList{QStringLiteral("dir/.hidden"), QStringLiteral("dir/.cache/")} << true;
    QTest::newRow("only an empty subdirectory") << QStringList{QStringLiteral("dir/sub/")} << false;
    QTest::newRow("one file") << QStringList{QStringLiteral("dir/file")} << false;
    QTest::newRow("only a link to a file")
        << QStringList{QStringLiteral("target"), QStringLiteral("dir/"),
                       QStringLiteral("dir/link -> ../target")}
        << false;
}

void TestFileUtils::dirIsEmpty_countsVisibleEntriesOnly()
{
    QFETCH(QStringList, entries);
    QFETCH(bool, empty);
    QTemporaryDir root;
    create(root.path(), entries);
    QCOMPARE(dirIsEmpty(root.filePath(QStringLiteral("dir"))), empty);
}

void TestFileUtils::collectFiles_listsEveryVisibleFileOnce()
{
    QTemporaryDir root;
    createSourceTree(root.path());
    const QString src = root.filePath(QStringLiteral("src"));
    QStringList files{QStringLiteral("kept")};
    LogCapture log;
    collectFiles(src, files);

    QCOMPARE(files.takeFirst(), QStringLiteral("kept"));
    for (const QString &file : qAsConst(files))
        QVERIFY2(QFileInfo(file).isAbsolute(), qPrintable(file));
    QStringList relative;
    for (const QString &file : qAsConst(files))
        relative.append(QDir(src).relativeFilePath(file));
    QCOMPARE(relative, visibleSourceFiles);
    QVERIFY(log.contains(QtWarningMsg,
                         QStringLiteral("[ collectFiles ] skips a link back to an enclosing directory:")));
}

void TestFileUtils::copyDirectory_copiesVisibleTreeKeepingExistingFiles_data()
{
    QTest::addColumn<QString>("destination");
    QTest::addColumn<bool>("existing");
    QTest::newRow("new destination") << "copy" << false;
    QTest::newRow("new destination, trailing slash") << "copy/" << false;
    QTest::newRow("destination holding a.txt") << "copy" << true;
}

void TestFileUtils::copyDirectory_copiesVisibleTreeKeepingExistingFiles()
{
    QFETCH(QString, destination);
    QFETCH(bool, existing);
    QTemporaryDir root;
    createSourceTree(root.path());
    const QString dst = root.filePath(QStringLiteral("copy"));
    if (existing)
        writeFile(dst + QStringLiteral("/a.txt"), "keep");

    LogCapture log;
    copyDirectory(root.filePath(QStringLiteral("src")), root.filePath(destination));

    // One line for each directory created: the destination and its four subdirectories.
    QCOMPARE(log.lines(QtInfoMsg).count(QStringLiteral("[ copyDirectory ]  dir_dst not exist.")), existing ? 4 : 5);
    QCOMPARE(filesBelow(dst), visibleSourceFiles);
    QCOMPARE(readFile(dst + QStringLiteral("/a.txt")), existing ? QByteArray("keep") : QByteArray("src/a.txt"));
    QVERIFY(!QFileInfo(dst + QStringLiteral("/link-to-a")).isSymLink());
    QCOMPARE(readFile(dst + QStringLiteral("/link-to-a")), QByteArray("src/a.txt"));
    QVERIFY(QFileInfo(dst + QStringLiteral("/empty")).isDir());
    QVERIFY(!QFileInfo::exists(dst + QStringLiteral("/.hidden")));
    QVERIFY(!QFileInfo::exists(dst + QStringLiteral("/B/loop")));
}

void TestFileUtils::copyDirectory_refusesDestinationInsideSource_data()
{
    QTest::addColumn<QString>("destination");
    QTest::newRow("below the source") << "src/B/copy";
    QTest::newRow("the source itself") << "src";
    QTest::newRow("below the source, through a link") << "srclink/B/copy";
}

void TestFileUtils::copyDirectory_refusesDestinationInsideSource()
{
    QFETCH(QString, destination);
    QTemporaryDir root;
    createSourceTree(root.path());
    create(root.path(), {QStringLiteral("srclink -> src")});
    const QString src = root.filePath(QStringLiteral("src"));

    LogCapture log;
    copyDirectory(src, root.filePath(destination));

    QVERIFY(log.contains(QtWarningMsg, QStringLiteral("[ copyDirectory ] dir_dst lies inside dir_src, not copied:")));
    QCOMPARE(filesBelow(src), visibleSourceFiles);
    QVERIFY(!QFileInfo::exists(src + QStringLiteral("/B/copy")));
}

void TestFileUtils::copyDirectory_doesNotCopyDestinationIntoItselfThroughLink()
{
    QTemporaryDir root;
    create(root.path(), {QStringLiteral("src/a.txt"), QStringLiteral("dst/d.txt"),
                         QStringLiteral("src/mirror -> ../dst")});
    LogCapture log;
    copyDirectory(root.filePath(QStringLiteral("src")), root.filePath(QStringLiteral("dst")));
    QCOMPARE(filesBelow(root.filePath(QStringLiteral("dst"))),
             (QStringList{QStringLiteral("a.txt"), QStringLiteral("d.txt")}));
    QVERIFY(log.contains(QtWarningMsg, QStringLiteral("dir_dst lies inside dir_src, not copied:")));
}

void TestFileUtils::copyDirectory_resolvesAnyDestination_data()
{
    QTest::addColumn<QString>("workDir");
    QTest::addColumn<QString>("destination");
    QTest::addColumn<QStringList>("filesAfter");
    const QString source = QStringLiteral("src/file.txt");
    QTest::newRow("empty, inside the source") << "src" << "" << QStringList{source};
    QTest::newRow("empty, elsewhere") << "work" << "" << QStringList{source, QStringLiteral("work/file.txt")};
    QTest::newRow("\".\" inside the source") << "src/deep" << "." << QStringList{source};
    QTest::newRow("\"..\" into the source") << "src/deep/er" << ".." << QStringList{source};
    QTest::newRow("relative") << "" << "copy" << QStringList{QStringLiteral("copy/file.txt"), source};
    QTest::newRow("through a dangling link") << "" << "dangling/copy" << QStringList{source};
    QTest::newRow("far below \"/\"") << "" << QStringLiteral("/d").repeated(50000) << QStringList{source};
}

// Whatever names the destination, the copy ends: it lands where the name
// points, or nowhere when that lies inside the source or cannot be created.
void TestFileUtils::copyDirectory_resolvesAnyDestination()
{
    QFETCH(QString, workDir);
    QFETCH(QString, destination);
    QFETCH(QStringList, filesAfter);
    QTemporaryDir root;
    create(root.path(), {QStringLiteral("src/file.txt"), QStringLiteral("src/deep/er/"),
                         QStringLiteral("work/"), QStringLiteral("dangling -> missing")});
    {
        CurrentDir current(root.filePath(workDir));
        copyDirectory(root.filePath(QStringLiteral("src")), destination);
    }
    QCOMPARE(filesBelow(root.path()), filesAfter);
}

void TestFileUtils::delFilesInDir_deletesFilesKeepsDirectories()
{
    QTemporaryDir root;
    createSourceTree(root.path());
    const QString src = root.filePath(QStringLiteral("src"));

    QVERIFY(delFilesInDir(src));

    // Only what the link to the outside directory shows is left visible.
    QCOMPARE(filesBelow(src), QStringList{QStringLiteral("outside/o.txt")});
    QVERIFY(QFileInfo::exists(root.filePath(QStringLiteral("other/o.txt"))));
    QVERIFY(QFileInfo::exists(root.filePath(QStringLiteral("src/a.txt"))) == false);
    for (const char *kept : {"src/.hidden", "src/.hiddendir/h.txt", "src/B/C", "src/empty", "src/B/loop"})
        QVERIFY2(QFileInfo::exists(root.filePath(QLatin1String(kept))), kept);
}

void TestFileUtils::delFilesInDir_refusesEmptyOrMissingPath_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty text") << "" << "[ delFilesInDir ]  string is empty.";
    QTest::newRow("missing directory") << "missing" << "[ delFilesInDir ]  dir is empty.";
}

void TestFileUtils::delFilesInDir_refusesEmptyOrMissingPath()
{
    QFETCH(QString, path);
    QFETCH(QString, message);
    QTemporaryDir root;
    LogCapture log;
    QVERIFY(!delFilesInDir(path.isEmpty() ? path : root.filePath(path)));
    QCOMPARE(log.lines(), QStringList{message});
    QCOMPARE(log.lines(QtCriticalMsg), log.lines());
}

void TestFileUtils::removeUsbDriveFiles_logsMissingDriverFiles()
{
    ScratchCurrentDir scratch;
    LogCapture log;
    removeUsbDriveFiles();
    const QString prefix = QStringLiteral("[ removeUsbDriveFiles ] File:  \"C:\\\\Windows\\\\System32\\\\drivers\\\\");
    QCOMPARE(log.lines(), (QStringList{prefix + QStringLiteral("ombrafilter.sys\"  not exist."),
                                       prefix + QStringLiteral("ombrahub.sys\"  not exist."),
                                       prefix + QStringLiteral("ombrastub.sys\"  not exist.")}));
    QCOMPARE(log.lines(QtDebugMsg), log.lines());
}

// On Linux the Windows paths name entries of the current directory whose
// names hold backslashes, which lets the real file operations run.
void TestFileUtils::removeUsbDriveFiles_removesDriversAndTheirPackages()
{
    ScratchCurrentDir scratch;
    const QString drivers = QStringLiteral("C:\\Windows\\System32\\drivers\\");
    const QString repository = QStringLiteral("C:\\Windows\\System32\\DriverStore\\FileRepository\\");
    create(QStringLiteral("."), {drivers + QStringLiteral("ombrahub.sys"), drivers + QStringLiteral("other.sys"),
                                 repository + QStringLiteral("/ombrastub.inf_amd64_5f1c/ombrastub.sys"),
                                 repository + QStringLiteral("/ombrahub.inf_amd64_93ab/"),
                                 repository + QStringLiteral("/ombrahub.cat"),
                                 repository + QStringLiteral("/Ombrahub.inf_x86/"),
                                 repository + QStringLiteral("/other.inf_amd64/")});
    LogCapture log;
    removeUsbDriveFiles();

    QVERIFY(!QFileInfo::exists(drivers + QStringLiteral("ombrahub.sys")));
    QVERIFY(QFileInfo::exists(drivers + QStringLiteral("other.sys")));
    QCOMPARE(QDir(repository).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             (QStringList{QStringLiteral("Ombrahub.inf_x86"), QStringLiteral("other.inf_amd64")}));
    QVERIFY(log.contains(QtDebugMsg,
                         QStringLiteral("Remove  \"C:\\\\Windows\\\\System32\\\\drivers\\\\ombrahub.sys\"  success.")));
    QCOMPARE(log.lines(QtDebugMsg).filter(QStringLiteral("Remove path: ")).size(), 3);
    QCOMPARE(log.lines(QtDebugMsg).filter(QStringLiteral(" not exist.")).size(), 2);
}

QTEST_GUILESS_MAIN(TestFileUtils)
#include "test_file_utils.moc"
