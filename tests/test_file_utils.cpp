#include "file_utils.h"
#include "test_files.h"
#include "log_capture.h"
#include "private_mounts.h"

#include <QDataStream>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <functional>

#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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

// A tree of depth + 1 directories "d0" to "d<depth>", each but the last
// holding two links, "a" and "b", to the next; the last holds "file". Walked
// from "d0" along every path it holds 2^depth paths to that one file.
QStringList diamond(int depth)
{
    QStringList entries;
    for (int level = 0; level <= depth; ++level)
        entries << QStringLiteral("d%1/").arg(level);
    for (int level = 0; level < depth; ++level) {
        const QString next = QStringLiteral(" -> ../d%1").arg(level + 1);
        entries << QStringLiteral("d%1/a").arg(level) + next << QStringLiteral("d%1/b").arg(level) + next;
    }
    entries << QStringLiteral("d%1/file").arg(depth);
    return entries;
}

// Deep enough that a walk along every path of the diamond never ends.
constexpr int diamondDepth = 40;

// The path below "d0" to a level of the diamond along the first links: "a/",
// "a/a/" and so on.
QString diamondFirstPath(int level)
{
    return QStringLiteral("a/").repeated(level);
}

// The second link of each level, which a walk that entered the next level
// through the first reports as already walked: the deepest first, as the walk
// comes back up.
QStringList diamondSkippedLinks(const char *function)
{
    QStringList lines;
    for (int level = diamondDepth - 1; level >= 0; --level)
        lines << QStringLiteral("[ %1 ] skips a link to a directory already walked: %2b")
                     .arg(QLatin1String(function), diamondFirstPath(level));
    return lines;
}

// What a walk run in a child process of its own hands back. A walk that
// multiplies ends long after the limit or never; the child is killed there,
// so that the case fails instead of holding the suite.
struct ChildWalk
{
    bool finished = false;
    QStringList lines;
    QStringList warnings;
};

// Generous: the walks here take milliseconds even beside busy processors
// under the sanitizers, while the diamond walked along every path never ends.
constexpr int childWalkLimitMs = 60000;

ChildWalk walkInChild(const std::function<QStringList()> &walk)
{
    ChildWalk result;
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        return result;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeEnds[0]);
        QByteArray report;
        {
            LogCapture log;
            QDataStream out(&report, QIODevice::WriteOnly);
            out << walk();
            out << log.lines(QtWarningMsg);
        }
        for (qint64 written = 0; written < report.size();) {
            const ssize_t now = ::write(pipeEnds[1], report.constData() + written, report.size() - written);
            if (now <= 0)
                ::_exit(1);
            written += now;
        }
        ::_exit(0);
    }
    ::close(pipeEnds[1]);
    QByteArray report;
    bool ended = child < 0;
    const QDeadlineTimer deadline(childWalkLimitMs);
    while (!ended && !deadline.hasExpired()) {
        pollfd readable = {pipeEnds[0], POLLIN, 0};
        if (::poll(&readable, 1, int(deadline.remainingTime())) <= 0)
            continue;
        char buffer[65536];
        const ssize_t got = ::read(pipeEnds[0], buffer, sizeof buffer);
        if (got > 0)
            report.append(buffer, int(got));
        else
            ended = got == 0 || errno != EINTR;
    }
    ::close(pipeEnds[0]);
    if (child < 0)
        return result;
    if (!ended)
        ::kill(child, SIGKILL);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    result.finished = ended && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    QDataStream in(report);
    in >> result.lines >> result.warnings;
    return result;
}

// The warnings with the paths below `root` written relative to it.
QStringList relativeWarnings(const QStringList &warnings, const QString &root)
{
    QStringList lines;
    for (QString line : warnings)
        lines << line.replace(QLatin1Char('"') + root + QLatin1Char('/'), QString()).remove(QLatin1Char('"'));
    return lines;
}

// Every entry below `dir`, relative to it, directories ending in "/", as they
// stand on the disk: links are not followed.
QStringList entriesBelow(const QString &dir)
{
    QStringList entries;
    QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        entries << QDir(dir).relativeFilePath(path) + (it.fileInfo().isDir() ? QStringLiteral("/") : QString());
    }
    entries.sort();
    return entries;
}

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
    void collectFiles_entersEachLinkedDirectoryOnce_data();
    void collectFiles_entersEachLinkedDirectoryOnce();
    void collectFiles_followsLinksToRootsOfTwoFileSystems();
    void walks_enterNoKernelTreeBelowALink();
    void copyDirectory_copiesEachLinkedDirectoryOnce_data();
    void copyDirectory_copiesEachLinkedDirectoryOnce();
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
    void removeUsbDriveFiles_leavesTheCurrentDirectoryAlone();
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
                         QStringLiteral("[ collectFiles ] skips a link to a directory already walked:")));
}

// A link to a directory that comes before the directory itself in name order,
// and one that comes after it.
const QStringList linksAroundTheirDirectory = {QStringLiteral("src/z/file"), QStringLiteral("src/a-link -> z"),
                                               QStringLiteral("src/zz-link -> z")};

void TestFileUtils::collectFiles_entersEachLinkedDirectoryOnce_data()
{
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("walkRoot");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("warnings");
    QTest::newRow("diamond of links") << diamond(diamondDepth) << "d0"
                                      << QStringList{diamondFirstPath(diamondDepth) + QStringLiteral("file")}
                                      << diamondSkippedLinks("collectFiles");
    // The directory itself is walked even when a link got there first.
    QTest::newRow("links around their directory")
        << linksAroundTheirDirectory << "src"
        << QStringList{QStringLiteral("a-link/file"), QStringLiteral("z/file")}
        << QStringList{QStringLiteral("[ collectFiles ] skips a link to a directory already walked: zz-link")};
    // "/proc/self/root" leads to "/", the links of sysfs all over "/sys".
    for (const char *target : {"/proc/self", "/sys/devices/system/cpu"}) {
        QTest::newRow(target) << QStringList{QStringLiteral("src/file"),
                                             QStringLiteral("src/pseudo -> ") + QLatin1String(target)}
                              << "src" << QStringList{QStringLiteral("file")}
                              << QStringList{QStringLiteral(
                                     "[ collectFiles ] skips a link into a kernel pseudo file system: pseudo")};
    }
}

void TestFileUtils::collectFiles_entersEachLinkedDirectoryOnce()
{
    QFETCH(QStringList, entries);
    QFETCH(QString, walkRoot);
    QFETCH(QStringList, files);
    QFETCH(QStringList, warnings);
    QTemporaryDir root;
    create(root.path(), entries);
    const QString dir = root.filePath(walkRoot);

    const ChildWalk walk = walkInChild([&dir] { return filesBelow(dir); });

    QVERIFY2(walk.finished, "still walking at the limit");
    QCOMPARE(walk.lines, files);
    QCOMPARE(relativeWarnings(walk.warnings, dir), warnings);
}

// The roots of two file systems may share an inode number (every fresh tmpfs
// has 1, every ext4 root 2); only the device tells them apart.
void TestFileUtils::collectFiles_followsLinksToRootsOfTwoFileSystems()
{
    if (!PrivateMounts::available())
        QSKIP("needs a mount namespace of the test's own (root)");
    QTemporaryDir root;
    create(root.path(), {QStringLiteral("src/"), QStringLiteral("other/")});
    PrivateMounts mounts;
    struct stat roots[2] = {};
    for (int index = 0; index < 2; ++index) {
        const QString dir = root.filePath(index == 0 ? QStringLiteral("src") : QStringLiteral("other"));
        QVERIFY2(mounts.mountTmpfs(dir), qPrintable(mounts.error()));
        QCOMPARE(::stat(QFile::encodeName(dir).constData(), &roots[index]), 0);
    }
    QVERIFY2(roots[0].st_ino == roots[1].st_ino && roots[0].st_dev != roots[1].st_dev,
             "the two roots should differ in their device alone");
    create(root.path(), {QStringLiteral("src/file"), QStringLiteral("other/o.txt"),
                         QStringLiteral("src/outside -> ../other")});

    LogCapture log;
    QCOMPARE(filesBelow(root.filePath(QStringLiteral("src"))),
             (QStringList{QStringLiteral("file"), QStringLiteral("outside/o.txt")}));
    QCOMPARE(log.lines(QtWarningMsg), QStringList());
}

// A link to a tree the kernel's own is mounted in, as a link to "/" is, leads
// either walk there no more than a link straight into it; the tree walked
// without a link is walked as it stands.
void TestFileUtils::walks_enterNoKernelTreeBelowALink()
{
    if (!PrivateMounts::available())
        QSKIP("needs a mount namespace of the test's own (root)");
    QTemporaryDir root;
    create(root.path(), {QStringLiteral("src/file"), QStringLiteral("outside/o.txt"),
                         QStringLiteral("outside/kernel/"), QStringLiteral("src/link -> ../outside")});
    PrivateMounts mounts;
    QVERIFY2(mounts.bind(QStringLiteral("/sys/devices/system/cpu"), root.filePath(QStringLiteral("outside/kernel"))),
             qPrintable(mounts.error()));

    LogCapture log;
    const QString src = root.filePath(QStringLiteral("src"));
    QCOMPARE(filesBelow(src), (QStringList{QStringLiteral("file"), QStringLiteral("link/o.txt")}));
    QCOMPARE(relativeWarnings(log.lines(QtWarningMsg), src),
             QStringList{QStringLiteral("[ collectFiles ] skips a kernel pseudo file system reached "
                                        "through a link: link/kernel")});

    const QString copy = root.filePath(QStringLiteral("copy"));
    copyDirectory(src, copy);
    QCOMPARE(entriesBelow(copy), (QStringList{QStringLiteral("file"), QStringLiteral("link/"),
                                              QStringLiteral("link/o.txt")}));

    const QString outside = root.filePath(QStringLiteral("outside"));
    QVERIFY(filesBelow(outside).contains(QStringLiteral("kernel/online")));
}

void TestFileUtils::copyDirectory_copiesEachLinkedDirectoryOnce_data()
{
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("walkRoot");
    QTest::addColumn<QStringList>("copied");
    QTest::addColumn<QStringList>("warnings");
    QStringList diamondCopy;
    for (int level = 1; level <= diamondDepth; ++level)
        diamondCopy << diamondFirstPath(level);
    diamondCopy << diamondFirstPath(diamondDepth) + QStringLiteral("file");
    QTest::newRow("diamond of links") << diamond(diamondDepth) << "d0" << diamondCopy
                                      << diamondSkippedLinks("copyDirectory");
    // What a tree without the second link gives: a link reached before its
    // directory is copied as a directory, and the directory itself too.
    QTest::newRow("links around their directory")
        << linksAroundTheirDirectory << "src"
        << QStringList{QStringLiteral("a-link/"), QStringLiteral("a-link/file"), QStringLiteral("z/"),
                       QStringLiteral("z/file")}
        << QStringList{QStringLiteral("[ copyDirectory ] skips a link to a directory already walked: zz-link")};
}

void TestFileUtils::copyDirectory_copiesEachLinkedDirectoryOnce()
{
    QFETCH(QStringList, entries);
    QFETCH(QString, walkRoot);
    QFETCH(QStringList, copied);
    QFETCH(QStringList, warnings);
    QTemporaryDir root;
    create(root.path(), entries);
    const QString src = root.filePath(walkRoot);
    const QString dst = root.filePath(QStringLiteral("copy"));

    const ChildWalk walk = walkInChild([&src, &dst] {
        copyDirectory(src, dst);
        return entriesBelow(dst);
    });

    QVERIFY2(walk.finished, "still copying at the limit");
    QCOMPARE(walk.lines, copied);
    QCOMPARE(relativeWarnings(walk.warnings, src), warnings);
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

namespace {

// The three lines of a system without the driver files.
QStringList missingDriverFileLines()
{
    const QString prefix = QStringLiteral("[ removeUsbDriveFiles ] File:  \"C:\\\\Windows\\\\System32\\\\drivers\\\\");
    return {prefix + QStringLiteral("ombrafilter.sys\"  not exist."),
            prefix + QStringLiteral("ombrahub.sys\"  not exist."),
            prefix + QStringLiteral("ombrastub.sys\"  not exist.")};
}

} // namespace

void TestFileUtils::removeUsbDriveFiles_logsMissingDriverFiles()
{
    ScratchCurrentDir scratch;
    LogCapture log;
    removeUsbDriveFiles();
    QCOMPARE(log.lines(), missingDriverFileLines());
    QCOMPARE(log.lines(QtDebugMsg), log.lines());
}

// On Linux the Windows paths, read as relative names, would name entries of
// the current directory whose names hold backslashes: the driver files as
// files there, the package folder as a directory holding packages and a link
// to a directory elsewhere.
void TestFileUtils::removeUsbDriveFiles_leavesTheCurrentDirectoryAlone()
{
    ScratchCurrentDir scratch;
    const QString drivers = QStringLiteral("C:\\Windows\\System32\\drivers\\");
    const QString repository = QStringLiteral("C:\\Windows\\System32\\DriverStore\\FileRepository\\");
    create(QStringLiteral("."),
           {drivers + QStringLiteral("ombrafilter.sys"), drivers + QStringLiteral("ombrahub.sys"),
            drivers + QStringLiteral("ombrastub.sys"),
            repository + QStringLiteral("/ombrastub.inf_amd64_5f1c/ombrastub.sys"),
            repository + QStringLiteral("/ombrahub.inf_amd64_93ab/"), repository + QStringLiteral("/ombrahub.cat"),
            QStringLiteral("elsewhere/first"), QStringLiteral("elsewhere/second"),
            repository + QStringLiteral("/ombrahub-link -> ../elsewhere")});
    // In the sorted order of entriesBelow: "DriverStore" before "drivers",
    // both before "elsewhere".
    const QStringList planted = {
        repository + QStringLiteral("/"),
        repository + QStringLiteral("/ombrahub-link/"),
        repository + QStringLiteral("/ombrahub.cat"),
        repository + QStringLiteral("/ombrahub.inf_amd64_93ab/"),
        repository + QStringLiteral("/ombrastub.inf_amd64_5f1c/"),
        repository + QStringLiteral("/ombrastub.inf_amd64_5f1c/ombrastub.sys"),
        drivers + QStringLiteral("ombrafilter.sys"),
        drivers + QStringLiteral("ombrahub.sys"),
        drivers + QStringLiteral("ombrastub.sys"),
        QStringLiteral("elsewhere/"),
        QStringLiteral("elsewhere/first"),
        QStringLiteral("elsewhere/second"),
    };
    QCOMPARE(entriesBelow(QStringLiteral(".")), planted);

    LogCapture log;
    removeUsbDriveFiles();

    QCOMPARE(entriesBelow(QStringLiteral(".")), planted);
    QCOMPARE(log.lines(), missingDriverFileLines());
    QCOMPARE(log.lines(QtDebugMsg), log.lines());
}

QTEST_GUILESS_MAIN(TestFileUtils)
#include "test_file_utils.moc"
