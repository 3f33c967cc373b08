#include "file_utils.h"
#include "byte_tree.h"
#include "test_files.h"
#include "log_capture.h"
#include "probe_run.h"
#include "path_exchanger.h"
#include "private_mounts.h"
#include "refused_call.h"
#include "small_file.h"

#include <QDataStream>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QtTest>

#include <cerrno>
#include <cstring>
#include <functional>

#include <fcntl.h>
#include <linux/fs.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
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

// What the tree functions did when they listed each directory through QDir
// by its path: sound on an ordinary tree (names that are texts, no link
// reaching a directory twice, no kernel tree, nothing changing meanwhile),
// and so the oracle of their results there.
QFileInfoList qdirEntries(const QString &dir)
{
    return QDir(dir).entryInfoList(QDir::Files | QDir::Dirs | QDir::Drives | QDir::NoDotAndDotDot);
}

void qdirCollect(const QString &dir, QStringList &files)
{
    for (const QFileInfo &entry : qdirEntries(dir)) {
        if (entry.isFile())
            files << entry.absoluteFilePath();
        else if (entry.isDir())
            qdirCollect(entry.absoluteFilePath(), files);
    }
}

// Returns the number of directories it made.
int qdirCopy(const QString &src, const QString &dst)
{
    int made = 0;
    if (!QDir(dst).exists()) {
        QDir().mkpath(dst);
        ++made;
    }
    for (const QFileInfo &entry : qdirEntries(src)) {
        const QString target = dst + QLatin1Char('/') + entry.fileName();
        if (entry.isFile() && !QFile::exists(target))
            QFile::copy(entry.absoluteFilePath(), target);
        else if (entry.isDir())
            made += qdirCopy(entry.absoluteFilePath(), target);
    }
    return made;
}

void qdirDelete(const QString &dir)
{
    for (const QFileInfo &entry : qdirEntries(dir)) {
        if (entry.isFile())
            QDir(dir).remove(entry.fileName());
        else if (!entry.isSymLink())
            qdirDelete(entry.absoluteFilePath());
    }
}

// An ordinary tree below "src", drawn from `seed`: directories three levels
// deep, files (some of them executable), names in both cases and in several
// scripts, hidden entries, links to files of the tree, dangling links and one
// link to a directory outside the tree. No two names of a directory differ in
// case alone, where QDir's order is left open.
QStringList ordinaryTree(quint32 seed)
{
    quint32 state = seed;
    const auto draw = [&state](int bound) {
        state = state * 1103515245u + 12345u;
        return int((state >> 16) % quint32(bound));
    };
    const QStringList names = {
        QStringLiteral("alpha"),     QStringLiteral("Beta"),         QStringLiteral("gamma.txt"),
        QStringLiteral("Delta"),     QStringLiteral("epsilon"),      QStringLiteral("Zeta"),
        QStringLiteral("eta"),       QStringLiteral("_theta"),       QStringLiteral("Iota 2"),
        QStringLiteral("kappa-10"),  QStringLiteral("kappa-9"),      QStringLiteral("\u00d1u"),
        QStringLiteral("\u00fcber"), QStringLiteral("\u65e5\u672c"), QStringLiteral("Omega")};
    QStringList entries{QStringLiteral("outside/o.txt"), QStringLiteral("outside/sub/p.txt")};
    QStringList files;
    bool outsideLinked = false;
    std::function<void(const QString &, int)> fill = [&](const QString &dir, int depth) {
        entries << dir + QLatin1Char('/');
        const QString up = QStringLiteral("../").repeated(depth + 1);
        QStringList pool = names;
        const int count = 2 + draw(6);
        for (int index = 0; index < count; ++index) {
            const QString path = dir + QLatin1Char('/') + pool.takeAt(draw(pool.size()));
            const int kind = draw(12);
            if (kind < 4 && depth < 3) {
                fill(path, depth + 1);
            } else if (kind == 4 && !files.isEmpty()) {
                entries << path + QStringLiteral(" -> ") + up + files.at(draw(files.size()));
            } else if (kind == 5) {
                entries << path + QStringLiteral(" -> missing");
            } else if (kind == 6 && !outsideLinked) {
                entries << path + QStringLiteral(" -> ") + up + QStringLiteral("outside");
                outsideLinked = true;
            } else {
                entries << path;
                files << path;
            }
        }
        entries << dir + QStringLiteral("/.hidden") << dir + QStringLiteral("/.cache/c.txt");
    };
    fill(QStringLiteral("src"), 0);
    return entries;
}

void makeOrdinaryTree(const QString &root, quint32 seed)
{
    create(root, ordinaryTree(seed));
    // The copy keeps each file's permissions.
    QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.contains(QStringLiteral("kappa")))
            QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                    | QFile::ReadGroup | QFile::ExeGroup));
    }
}

// The files below `dir` with their contents and permissions, as they stand.
QStringList filesWithContents(const QString &dir)
{
    QStringList lines;
    for (const QString &entry : entriesBelow(dir)) {
        const QFileInfo info(QDir(dir).filePath(entry));
        if (info.isFile())
            lines << entry + QStringLiteral(" = ") + QString::fromUtf8(readFile(info.filePath()))
                         + QStringLiteral(" mode ") + QString::number(int(info.permissions()), 16);
    }
    return lines;
}

// Makes UTF-8 the codec of file names while it lives, as on the terminal,
// whatever locale the test runs in.
class Utf8FileNames
{
public:
    Utf8FileNames()
        : m_saved(QTextCodec::codecForLocale())
    {
        QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));
    }
    ~Utf8FileNames() { QTextCodec::setCodecForLocale(m_saved); }

private:
    QTextCodec *m_saved;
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
    void walks_giveWhatQDirGivesOnOrdinaryTrees_data();
    void walks_giveWhatQDirGivesOnOrdinaryTrees();
    void walks_enterNoKernelTreeAtAnyDepth_data();
    void walks_enterNoKernelTreeAtAnyDepth();
    void walks_reachEveryFileOfATreeDeeperThanAPath();
    void walks_completeUnderAFewDescriptors_data();
    void walks_completeUnderAFewDescriptors();
    void walks_sayWhatTheyLeaveWithTooFewDescriptors();
    void walks_openEachDirectoryAFewTimesHoweverManyLinksReturn();
    void walks_goNoFurtherWhenTheTreeAboveThemIsMoved_data();
    void walks_goNoFurtherWhenTheTreeAboveThemIsMoved();
    void walks_holdMemoryLinearInTheDepth_data();
    void walks_holdMemoryLinearInTheDepth();
    void walks_keepEachTreeDirectoryUnderItsOwnName_data();
    void walks_keepEachTreeDirectoryUnderItsOwnName();
    void walks_handOnNoKernelFileOutsideTheirStart_data();
    void walks_handOnNoKernelFileOutsideTheirStart();
    void walks_listTheKernelFilesOfTheTreeTheyStartIn_data();
    void walks_listTheKernelFilesOfTheTreeTheyStartIn();
    void walks_takeNamesThatAreNoTextByTheirBytes();
    void walks_logDirectoriesThatCannotBeRead();
    void delFilesInDir_entersNoDirectoryExchangedForALink();
    void copyDirectory_readsNoFifoOrDeviceAtAFileName_data();
    void copyDirectory_readsNoFifoOrDeviceAtAFileName();
    void copyDirectory_followsNoLinkPlantedInTheDestination_data();
    void copyDirectory_followsNoLinkPlantedInTheDestination();
    void copyDirectory_refusesDestinationReachingTheSourceAnotherWay_data();
    void copyDirectory_refusesDestinationReachingTheSourceAnotherWay();
    void delFilesInDir_logsEachFileItCannotDelete_data();
    void delFilesInDir_logsEachFileItCannotDelete();
    void copyDirectory_keepsTheHolesOfSparseFiles_data();
    void copyDirectory_keepsTheHolesOfSparseFiles();
    void copyDirectory_refusesADestinationAnOverlayShowsInTheSource_data();
    void copyDirectory_refusesADestinationAnOverlayShowsInTheSource();
    void copyDirectory_refusesOnlyWhatOneOfManyOverlaysOnALayerShows_data();
    void copyDirectory_refusesOnlyWhatOneOfManyOverlaysOnALayerShows();
    void copyDirectory_refusesWhereTheMountTableLeavesNoAnswer_data();
    void copyDirectory_refusesWhereTheMountTableLeavesNoAnswer();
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
    QTest::newRow("a link to itself, no directory") << QStringList{QStringLiteral("dir -> dir")} << true;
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

// A chain of directories "c", "l1", "l2" and so on side by side, each holding
// a file and, but for the last, a link "a" to the next: a walk from "c"
// reaches every level through links, deeper than the directories it may hold
// open at once, and climbs back along the links' names. With `hops`, each
// link leads to the next level through as many more links beside them, so
// that the names of a few levels together pass through more links than the
// kernel follows in one call.
constexpr int linkChainDepth = 100;

QStringList linkChain(int hops = 0)
{
    const auto target = [hops](int level) {
        return hops == 0 ? QStringLiteral("l%1").arg(level) : QStringLiteral("h%1-0").arg(level);
    };
    QStringList entries{QStringLiteral("c/file"), QStringLiteral("c/a -> ../") + target(1)};
    for (int level = 1; level <= linkChainDepth; ++level) {
        const QString dir = QStringLiteral("l%1/").arg(level);
        entries << dir + QStringLiteral("file");
        if (level < linkChainDepth)
            entries << dir + QStringLiteral("a -> ../") + target(level + 1);
        for (int hop = 0; hop < hops; ++hop)
            entries << QStringLiteral("h%1-%2 -> ").arg(level).arg(hop)
                           + (hop + 1 == hops ? QStringLiteral("l%1").arg(level)
                                              : QStringLiteral("h%1-%2").arg(level).arg(hop + 1));
    }
    return entries;
}

// Each file once, as the links reach it: the deepest first.
QStringList linkChainFiles()
{
    QStringList files;
    for (int level = linkChainDepth; level >= 0; --level)
        files << QStringLiteral("a/").repeated(level) + QStringLiteral("file");
    return files;
}

void TestFileUtils::collectFiles_entersEachLinkedDirectoryOnce_data()
{
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("walkRoot");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("warnings");
    QTest::newRow("diamond of links") << diamond(diamondDepth) << "d0"
                                      << QStringList{diamondFirstPath(diamondDepth) + QStringLiteral("file")}
                                      << diamondSkippedLinks("collectFiles");
    // A directory of the tree is walked once, under its own name, whether a
    // link to it comes before it or after it.
    QTest::newRow("links around their directory")
        << linksAroundTheirDirectory << "src" << QStringList{QStringLiteral("z/file")}
        << QStringList{
               QStringLiteral("[ collectFiles ] skips a link to a directory already walked: a-link"),
               QStringLiteral("[ collectFiles ] skips a link to a directory already walked: zz-link")};
    QTest::newRow("chain of links to each next level")
        << linkChain() << "c" << linkChainFiles() << QStringList();
    QTest::newRow("chain of links to each next level, each through six more")
        << linkChain(6) << "c" << linkChainFiles() << QStringList();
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
// either walk there no more than a link straight into it, nor does the tree's
// own mount point.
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

    // Nor is it entered as a mount point of the tree walked.
    log.clear();
    const QString outside = root.filePath(QStringLiteral("outside"));
    QCOMPARE(filesBelow(outside), QStringList{QStringLiteral("o.txt")});
    QCOMPARE(relativeWarnings(log.lines(QtWarningMsg), outside),
             QStringList{QStringLiteral("[ collectFiles ] skips a kernel pseudo file system: kernel")});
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
    // A directory of the tree is copied under its own name, and not again
    // under the name of a link to it, whichever comes first.
    QTest::newRow("links around their directory")
        << linksAroundTheirDirectory << "src" << QStringList{QStringLiteral("z/"), QStringLiteral("z/file")}
        << QStringList{
               QStringLiteral("[ copyDirectory ] skips a link to a directory already walked: a-link"),
               QStringLiteral("[ copyDirectory ] skips a link to a directory already walked: zz-link")};
    QStringList chainCopy = linkChainFiles();
    for (int level = 1; level <= linkChainDepth; ++level)
        chainCopy << QStringLiteral("a/").repeated(level);
    chainCopy.sort();
    QTest::newRow("chain of links to each next level")
        << linkChain() << "c" << chainCopy << QStringList();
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

void TestFileUtils::walks_giveWhatQDirGivesOnOrdinaryTrees_data()
{
    QTest::addColumn<quint32>("seed");
    for (const quint32 seed : {1u, 2u, 3u, 5u, 8u, 13u, 21u, 34u, 55u, 89u})
        QTest::newRow(qPrintable(QStringLiteral("tree %1").arg(seed))) << seed;
}

// On an ordinary tree the functions give exactly what they gave when they
// listed through QDir: the same files in the same order, the same copy with
// the same log lines, the same files deleted, the same answer to emptiness.
void TestFileUtils::walks_giveWhatQDirGivesOnOrdinaryTrees()
{
    QFETCH(quint32, seed);
    QTemporaryDir root;
    QTemporaryDir twin;
    makeOrdinaryTree(root.path(), seed);
    makeOrdinaryTree(twin.path(), seed);
    const QString src = root.filePath(QStringLiteral("src"));

    const QStringList dirs = entriesBelow(root.path()) << QString();
    for (const QString &entry : dirs) {
        const QString path = root.filePath(entry);
        if (QFileInfo(path).isDir())
            QVERIFY2(dirIsEmpty(path) == qdirEntries(path).isEmpty(), qPrintable(entry));
    }

    QStringList expected{QStringLiteral("kept")};
    qdirCollect(src, expected);
    QStringList files{QStringLiteral("kept")};
    LogCapture log;
    collectFiles(src, files);
    QCOMPARE(files, expected);

    const int made = qdirCopy(src, twin.filePath(QStringLiteral("copy")));
    copyDirectory(src, root.filePath(QStringLiteral("copy")));
    QCOMPARE(entriesBelow(root.filePath(QStringLiteral("copy"))),
             entriesBelow(twin.filePath(QStringLiteral("copy"))));
    QCOMPARE(filesWithContents(root.filePath(QStringLiteral("copy"))),
             filesWithContents(twin.filePath(QStringLiteral("copy"))));
    QCOMPARE(log.lines(),
             QStringList(
                 QVector<QString>(made, QStringLiteral("[ copyDirectory ]  dir_dst not exist.")).toList()));

    qdirDelete(twin.filePath(QStringLiteral("src")));
    QVERIFY(delFilesInDir(src));
    QCOMPARE(entriesBelow(root.path()), entriesBelow(twin.path()));
    QCOMPARE(log.lines().size(), made);
}

void TestFileUtils::walks_enterNoKernelTreeAtAnyDepth_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("route");
    QTest::addColumn<int>("depth");
    const char *types[] = {"proc", "sysfs",       "cgroup2", "tracefs", "debugfs", "securityfs",
                           "bpf",  "binfmt_misc", "mqueue",  "devpts",  "pstore",  "fusectl"};
    struct Place
    {
        const char *route;
        int depth;
    } places[] = {{"link", 0},       {"link", 1},       {"link", 3},
                  {"start link", 1}, {"start link", 3}, {"mount point", 2}};
    // A kernel built without one of them can hold no such tree.
    const QByteArray known = readSmallFile(QStringLiteral("/proc/filesystems"), 1 << 20).content;
    for (const char *type : types) {
        if (!known.contains(QByteArray("\t") + type + '\n'))
            continue;
        for (const Place &place : places)
            QTest::addRow("%s, %s, %d below", type, place.route, place.depth)
                << QString::fromLatin1(type) << QString::fromLatin1(place.route) << place.depth;
    }
}

// Directories "level1", "level1/level2" ... below "outside", each holding a
// file, with a kernel tree mounted as "kernel" in the deepest; "src" reaches
// "outside" through the link "link", and "start" is a link to it.
void TestFileUtils::walks_enterNoKernelTreeAtAnyDepth()
{
    QFETCH(QString, type);
    QFETCH(QString, route);
    QFETCH(int, depth);
    if (!PrivateMounts::available())
        QSKIP("needs a mount namespace of the test's own (root)");
    QTemporaryDir root;
    QString levels;
    QStringList outsideFiles;
    for (int level = 1; level <= depth; ++level) {
        levels += QStringLiteral("level%1/").arg(level);
        outsideFiles << levels + QStringLiteral("f");
    }
    outsideFiles << QStringLiteral("o.txt");
    QStringList entries{QStringLiteral("src/file"), QStringLiteral("src/link -> ../outside"),
                        QStringLiteral("start -> outside"), QStringLiteral("outside/o.txt"),
                        QStringLiteral("outside/") + levels + QStringLiteral("kernel/")};
    for (const QString &file : qAsConst(outsideFiles))
        entries << QStringLiteral("outside/") + file;
    create(root.path(), entries);
    PrivateMounts mounts;
    QVERIFY2(mounts.mountKernelFileSystem(
                 type, root.filePath(QStringLiteral("outside/") + levels + QStringLiteral("kernel"))),
             qPrintable(mounts.error()));

    QString start = root.filePath(QStringLiteral("outside"));
    QString prefix;
    QString reason = QStringLiteral("skips a kernel pseudo file system:");
    QStringList files;
    if (route == QLatin1String("link")) {
        start = root.filePath(QStringLiteral("src"));
        prefix = QStringLiteral("link/");
        reason = QStringLiteral("skips a kernel pseudo file system reached through a link:");
        files << QStringLiteral("file");
    } else if (route == QLatin1String("start link")) {
        start = root.filePath(QStringLiteral("start"));
    }
    for (const QString &file : qAsConst(outsideFiles))
        files << prefix + file;
    const QString copy = root.filePath(QStringLiteral("copy"));

    const ChildWalk walk = walkInChild([&start, &copy] {
        QStringList lines = filesBelow(start);
        copyDirectory(start, copy);
        return lines << filesBelow(copy);
    });

    QVERIFY2(walk.finished, "still walking at the limit");
    QCOMPARE(walk.lines, files + files);
    const QString skipped = prefix + levels + QStringLiteral("kernel");
    QCOMPARE(relativeWarnings(walk.warnings, start).mid(0, 2),
             (QStringList{QStringLiteral("[ collectFiles ] ") + reason + QLatin1Char(' ') + skipped,
                          QStringLiteral("[ copyDirectory ] ") + reason + QLatin1Char(' ') + skipped}));
}

// Deeper than PATH_MAX, and deeper than the descriptors a process may hold.
void TestFileUtils::walks_reachEveryFileOfATreeDeeperThanAPath()
{
    constexpr int depth = 2500;
    QTemporaryDir root;
    const QString src = root.filePath(QStringLiteral("src"));
    const QString copy = root.filePath(QStringLiteral("copy"));
    QVERIFY(QDir().mkpath(src));
    makeDeepChain(src, depth);
    QStringList expected;
    for (int level = depth; level >= 0; --level)
        expected << src + QStringLiteral("/d").repeated(level) + QStringLiteral("/f");

    const ChildWalk walk = walkInChild([&src, &copy] {
        const rlimit descriptors = {256, 256};
        ::setrlimit(RLIMIT_NOFILE, &descriptors);
        QStringList files;
        collectFiles(src, files);
        copyDirectory(src, copy);
        const ChainCount copied = countDeepChain(copy);
        delFilesInDir(src);
        const ChainCount left = countDeepChain(src);
        return files << QStringLiteral("copy %1 levels, %2 files").arg(copied.levels).arg(copied.files)
                     << QStringLiteral("left %1 levels, %2 files").arg(left.levels).arg(left.files);
    });

    removeBelow(root.path());
    QVERIFY2(walk.finished, "still walking at the limit");
    QCOMPARE(walk.warnings, QStringList());
    QCOMPARE(walk.lines.mid(0, walk.lines.size() - 2), expected);
    QCOMPARE(walk.lines.mid(walk.lines.size() - 2),
             (QStringList{QStringLiteral("copy %1 levels, %2 files").arg(depth).arg(depth + 1),
                          QStringLiteral("left %1 levels, 0 files").arg(depth)}));
}

namespace {

// A chain of `depth` directories "d" below `top`, `top` and each of them
// holding the files "f0", "f1" and "f2", the deepest also `bottom` (entries as
// create() takes them, relative to it).
QStringList levelChain(const QString &top, int depth, const QStringList &bottom)
{
    QStringList entries;
    for (int level = 0; level <= depth; ++level) {
        const QString dir = top + QStringLiteral("/d").repeated(level) + QLatin1Char('/');
        entries << dir + QStringLiteral("f0") << dir + QStringLiteral("f1") << dir + QStringLiteral("f2");
    }
    for (const QString &entry : bottom)
        entries << top + QStringLiteral("/d").repeated(depth) + QLatin1Char('/') + entry;
    return entries;
}

// The files of levelChain() in walk order, relative to its top: the deepest
// first, `bottom` after the deepest level's own.
QStringList levelChainFiles(int depth, const QStringList &bottom)
{
    QStringList files;
    for (int level = depth; level >= 0; --level) {
        const QString dir = QStringLiteral("d/").repeated(level);
        files << dir + QStringLiteral("f0") << dir + QStringLiteral("f1") << dir + QStringLiteral("f2");
        if (level == depth) {
            for (const QString &file : bottom)
                files << dir + file;
        }
    }
    return files;
}

QStringList prefixed(const QString &prefix, const QStringList &paths)
{
    QStringList lines;
    for (const QString &path : paths)
        lines << prefix + path;
    return lines;
}

QStringList filesOnly(const QStringList &entries)
{
    QStringList files;
    for (const QString &entry : entries) {
        if (!entry.endsWith(QLatin1Char('/')))
            files << entry;
    }
    return files;
}

// The lines each of the three walking functions logs for `line`, in the
// order a case calls them.
QStringList linesOfEachFunction(const QStringList &functions, const QStringList &lines)
{
    QStringList logged;
    for (const QString &function : functions) {
        for (const QString &line : lines)
            logged << QStringLiteral("[ %1 ] %2").arg(function, line);
    }
    return logged;
}

void limitDescriptors(rlim_t limit)
{
    const rlimit descriptors = {limit, limit};
    ::setrlimit(RLIMIT_NOFILE, &descriptors);
}

int openDescriptorCount()
{
    // Less the listing's own.
    return QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size() - 1;
}

// The chain that the walks of a small limit of descriptors go through: 300
// levels, as deep as six times the directories a walk holds open.
constexpr int limitChainDepth = 299;
constexpr int linkedChainDepth = 59;

} // namespace

void TestFileUtils::walks_completeUnderAFewDescriptors_data()
{
    QTest::addColumn<int>("limit");
    QTest::addColumn<bool>("linked");
    for (const int limit : {64, 128}) {
        QTest::addRow("%d descriptors, 300 levels", limit) << limit << false;
        QTest::addRow("%d descriptors, 300 levels, a link at the bottom to 60 more", limit) << limit << true;
    }
}

// The copy holds two chains and a file's two descriptors; back from the
// link's target a walk opens its way along the names again.
void TestFileUtils::walks_completeUnderAFewDescriptors()
{
    QFETCH(int, limit);
    QFETCH(bool, linked);
    QTemporaryDir root;
    const QStringList bottom =
        linked ? QStringList{QStringLiteral("link -> ") + root.filePath(QStringLiteral("other"))} : QStringList();
    create(root.path(), levelChain(QStringLiteral("src"), limitChainDepth, bottom));
    create(root.path(), levelChain(QStringLiteral("other"), linkedChainDepth, {}));
    const QStringList expected = levelChainFiles(
        limitChainDepth,
        linked ? prefixed(QStringLiteral("link/"), levelChainFiles(linkedChainDepth, {})) : QStringList());
    const QString src = root.filePath(QStringLiteral("src"));
    const QString copy = root.filePath(QStringLiteral("copy"));

    const ChildWalk walk = walkInChild([&src, &copy, limit] {
        limitDescriptors(rlim_t(limit));
        QStringList lines = filesBelow(src);
        copyDirectory(src, copy);
        return lines << (delFilesInDir(src) ? QStringLiteral("deleted") : QStringLiteral("refused"));
    });

    QVERIFY2(walk.finished, "still walking at the limit");
    QCOMPARE(walk.warnings, QStringList());
    QCOMPARE(walk.lines, QStringList(expected) << QStringLiteral("deleted"));
    QStringList sorted = expected;
    sorted.sort();
    QCOMPARE(filesOnly(entriesBelow(copy)), sorted);
    QCOMPARE(filesOnly(entriesBelow(src)), QStringList());
}

// With no more descriptors left than the start and the destination take, no
// walk can go down a level: each says what it leaves, and touches nothing.
void TestFileUtils::walks_sayWhatTheyLeaveWithTooFewDescriptors()
{
    QTemporaryDir root;
    create(root.path(), {QStringLiteral("src/file"), QStringLiteral("src/sub/inner")});
    const QString src = root.filePath(QStringLiteral("src"));
    const QString copy = root.filePath(QStringLiteral("copy"));

    const ChildWalk walk = walkInChild([&src, &copy] {
        limitDescriptors(rlim_t(openDescriptorCount() + 6));
        QStringList lines = filesBelow(src);
        copyDirectory(src, copy);
        return lines << (delFilesInDir(src) ? QStringLiteral("deleted") : QStringLiteral("refused"));
    });

    QVERIFY2(walk.finished, "still walking at the limit");
    QCOMPARE(walk.lines, QStringList{QStringLiteral("deleted")});
    QCOMPARE(relativeWarnings(walk.warnings, root.path()),
             linesOfEachFunction({QStringLiteral("collectFiles"), QStringLiteral("copyDirectory"),
                                  QStringLiteral("delFilesInDir")},
                                 {QStringLiteral("walks nothing, too few file descriptors left: src")}));
    QCOMPARE(entriesBelow(src), (QStringList{QStringLiteral("file"), QStringLiteral("sub/"),
                                             QStringLiteral("sub/inner")}));
    QCOMPARE(entriesBelow(copy), QStringList());
}

// Twenty links at the bottom of a 300-deep chain, each to a tree deeper than
// the levels a walk holds open: back from each, the walk must find the
// directory the link stands in again. Watched by the kernel's own account of
// opens, each directory above is opened a few times (entered, listed and
// climbed back to; as often again when the walk first meets a link and looks
// for the tree's own directories), however many links return through it.
void TestFileUtils::walks_openEachDirectoryAFewTimesHoweverManyLinksReturn()
{
    constexpr int links = 20;
    constexpr int opensOfADirectory = 6;
    QTemporaryDir root;
    QStringList bottom;
    QStringList linkedFiles;
    for (int index = 0; index < links; ++index) {
        const QString name = QStringLiteral("%1").arg(index, 2, 10, QLatin1Char('0'));
        bottom << QStringLiteral("l%1 -> %2").arg(name, root.filePath(QStringLiteral("o") + name));
        create(root.path(), levelChain(QStringLiteral("o") + name, linkedChainDepth, {}));
        linkedFiles << prefixed(QStringLiteral("l%1/").arg(name), levelChainFiles(linkedChainDepth, {}));
    }
    create(root.path(), levelChain(QStringLiteral("src"), limitChainDepth, bottom));
    const QString src = root.filePath(QStringLiteral("src"));

    const int inotify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    QVERIFY(inotify >= 0);
    QHash<int, QString> watched;
    for (int level = 0; level <= 3; ++level) {
        const QString dir = src + QStringLiteral("/d").repeated(level);
        const int watch = ::inotify_add_watch(inotify, QFile::encodeName(dir).constData(), IN_OPEN);
        QVERIFY(watch >= 0);
        watched.insert(watch, dir);
    }
    QStringList files;
    collectFiles(src, files);
    QHash<int, int> opens;
    alignas(inotify_event) char buffer[65536];
    for (ssize_t got; (got = ::read(inotify, buffer, sizeof buffer)) > 0;) {
        for (char *at = buffer; at < buffer + got;) {
            const auto *event = reinterpret_cast<const inotify_event *>(at);
            // The directory itself, not an entry of it.
            if (event->len == 0 && (event->mask & IN_OPEN))
                ++opens[event->wd];
            at += sizeof(inotify_event) + event->len;
        }
    }
    ::close(inotify);

    QCOMPARE(prefixed(src + QLatin1Char('/'), levelChainFiles(limitChainDepth, linkedFiles)), files);
    for (auto it = watched.constBegin(); it != watched.constEnd(); ++it)
        QVERIFY2(opens.value(it.key()) <= opensOfADirectory,
                 qPrintable(QStringLiteral("%1 opened %2 times").arg(it.value()).arg(opens.value(it.key()))));
}

namespace {

// "a" holds "b", a chain deeper than the levels a walk holds open, a link to
// "outside", another such chain, and after them a file and a directory. The
// hidden "other" holds the same names, "b" empty and the directory a file of
// its own: a walk that goes on in it in the place of "a" reaches that file.
QStringList movedTree()
{
    return levelChain(QStringLiteral("src/a/b"), linkedChainDepth, {})
           + levelChain(QStringLiteral("outside"), linkedChainDepth, {})
           + QStringList{QStringLiteral("src/a/link -> ../../outside"), QStringLiteral("src/a/z-file"),
                         QStringLiteral("src/a/zdir/kept"), QStringLiteral("src/.other/b/"),
                         QStringLiteral("src/.other/z-file"), QStringLiteral("src/.other/zdir/secret")};
}

} // namespace

void TestFileUtils::walks_goNoFurtherWhenTheTreeAboveThemIsMoved_data()
{
    QTest::addColumn<QString>("function");
    // What changes places with its namesake, below the start, as the walk
    // opens `watched`, below the root.
    QTest::addColumn<QString>("moved");
    QTest::addColumn<QString>("namesake");
    QTest::addColumn<QString>("watched");
    // The files listed, those of the copy, or those the deletion left.
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("stoppedAt");
    const QStringList chainB = prefixed(QStringLiteral("a/b/"), levelChainFiles(linkedChainDepth, {}));
    QStringList reachedThroughTheLink =
        chainB + prefixed(QStringLiteral("a/link/"), levelChainFiles(linkedChainDepth, {}));
    reachedThroughTheLink.sort();
    QStringList chainBSorted = chainB;
    chainBSorted.sort();
    // Back from the link's target only the names from the start lead to
    // "a", and they lead into "other"; back up from "b", ".." leads there.
    // The deletion enters no link, so only the second concerns it.
    for (const char *function : {"collectFiles", "copyDirectory"}) {
        QTest::addRow("%s, back from a link", function)
            << QString::fromLatin1(function) << "a" << ".other" << "outside" << reachedThroughTheLink << "a/link";
        QTest::addRow("%s, back up through ..", function)
            << QString::fromLatin1(function) << "a/b" << ".other/b" << "src/a/b" << chainBSorted << "a/b";
    }
    QTest::newRow("delFilesInDir, back up through ..")
        << "delFilesInDir" << "a/b" << ".other/b" << "src/a/b"
        << QStringList{QStringLiteral(".other/z-file"), QStringLiteral(".other/zdir/secret"),
                       QStringLiteral("a/z-file"), QStringLiteral("a/zdir/kept")}
        << "a/b";
}

void TestFileUtils::walks_goNoFurtherWhenTheTreeAboveThemIsMoved()
{
    QFETCH(QString, function);
    QFETCH(QString, moved);
    QFETCH(QString, namesake);
    QFETCH(QString, watched);
    QFETCH(QStringList, files);
    QFETCH(QString, stoppedAt);
    QTemporaryDir root;
    create(root.path(), movedTree());
    const QString src = root.filePath(QStringLiteral("src"));
    const QString copy = root.filePath(QStringLiteral("copy"));

    ChildWalk walk = walkInChild([&] {
        // The walk's own opening of the directory is the event.
        ExchangeOnEvent exchange(root.filePath(watched), IN_OPEN, QDir(src).filePath(moved),
                                 QDir(src).filePath(namesake), ExchangeOnEvent::Maker::ThisThread);
        QStringList reached;
        if (function == QLatin1String("collectFiles")) {
            reached = filesBelow(src);
        } else if (function == QLatin1String("copyDirectory")) {
            copyDirectory(src, copy);
            reached = filesOnly(entriesBelow(copy));
        } else {
            delFilesInDir(src);
            reached = filesOnly(entriesBelow(src));
        }
        reached.sort();
        return reached << (exchange.exchanged() ? QStringLiteral("exchanged") : QStringLiteral("not exchanged"));
    });

    QVERIFY2(walk.finished, "still walking at the limit");
    QCOMPARE(walk.lines.takeLast(), QStringLiteral("exchanged"));
    // Beside the two chains: the files of "a" after them, and those of
    // "other" that a walk going on in its place reaches.
    const QRegularExpression besideTheChains(QStringLiteral("^(?!a/b/|a/link/)"));
    QCOMPARE(walk.lines.filter(besideTheChains).join(QStringLiteral(", ")),
             files.filter(besideTheChains).join(QStringLiteral(", ")));
    QCOMPARE(walk.lines, files);
    QCOMPARE(relativeWarnings(walk.warnings, src),
             linesOfEachFunction({function},
                                 {QStringLiteral("stops, the tree was moved while walked: ") + stoppedAt}));
}

void TestFileUtils::walks_holdMemoryLinearInTheDepth_data()
{
    QTest::addColumn<QString>("function");
    for (const char *function : {"collectFiles", "copyDirectory", "delFilesInDir"})
        QTest::newRow(function) << QString::fromLatin1(function);
}

// A chain 16,000 deep with one file at its bottom. Each of its levels costs
// a few hundred bytes, 5 to 10 MB in all; each that kept the path from the
// start cost 16 kB on average, 300 MB in all. Under AddressSanitizer the
// freed memory it holds back (256 MB at most) comes on top of either: 120 MB
// against 670 MB.
#ifdef __SANITIZE_ADDRESS__
constexpr qint64 deepWalkGrowthLimitKb = 384 * 1024;
#else
constexpr qint64 deepWalkGrowthLimitKb = 64 * 1024;
#endif

void TestFileUtils::walks_holdMemoryLinearInTheDepth()
{
    QFETCH(QString, function);
    constexpr int depth = 16000;
    QTemporaryDir root;
    // Held in memory, the chain goes at once with its mount; on a disk its
    // removal takes longer than the walks.
    PrivateMounts mounts;
    const bool inMemory = PrivateMounts::available() && mounts.mountTmpfs(root.path());
    const QString src = root.filePath(QStringLiteral("src"));
    const QString copy = root.filePath(QStringLiteral("copy"));
    QVERIFY(QDir().mkpath(src));
    makeDeepChain(src, depth, false);

    const ChildWalk walk = walkInChild([&src, &copy, &function] {
        // The peak starts again from what is resident now.
        QFile clear(QStringLiteral("/proc/self/clear_refs"));
        if (!clear.open(QIODevice::WriteOnly) || clear.write("5") != 1)
            return QStringList{QStringLiteral("cannot clear the peak")};
        clear.close();
        const qint64 before = peakResidentKb();
        QStringList files;
        if (function == QLatin1String("collectFiles"))
            collectFiles(src, files);
        else if (function == QLatin1String("copyDirectory"))
            copyDirectory(src, copy);
        else
            delFilesInDir(src);
        const qint64 growth = peakResidentKb() - before;
        const ChainCount copied = countDeepChain(function == QLatin1String("copyDirectory") ? copy : src);
        return QStringList{QString::number(growth), QString::number(files.size()),
                           QStringLiteral("%1 levels, %2 files").arg(copied.levels).arg(copied.files)};
    });

    if (!inMemory)
        removeBelow(root.path());
    QVERIFY2(walk.finished, "still walking at the limit");
    QCOMPARE(walk.warnings, QStringList());
    QCOMPARE(walk.lines.size(), 3);
    QCOMPARE(walk.lines.at(1), function == QLatin1String("collectFiles") ? QStringLiteral("1") : QStringLiteral("0"));
    QCOMPARE(walk.lines.at(2), QStringLiteral("%1 levels, %2 files")
                                   .arg(depth)
                                   .arg(function == QLatin1String("delFilesInDir") ? 0 : 1));
    QVERIFY2(walk.lines.at(0).toLongLong() < deepWalkGrowthLimitKb,
             qPrintable(QStringLiteral("the peak grew by %1 kB").arg(walk.lines.at(0))));
}

void TestFileUtils::walks_keepEachTreeDirectoryUnderItsOwnName_data()
{
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("copied");
    QTest::addColumn<QStringList>("skipped");
    QTest::newRow("a link before its target, side by side")
        << QStringList{QStringLiteral("src/v1/old"), QStringLiteral("src/v2/f1"), QStringLiteral("src/current -> v2")}
        << QStringList{QStringLiteral("v1/old"), QStringLiteral("v2/f1")}
        << QStringList{QStringLiteral("v1/"), QStringLiteral("v1/old"), QStringLiteral("v2/"), QStringLiteral("v2/f1")}
        << QStringList{QStringLiteral("skips a link to a directory already walked: current")};
    QTest::newRow("a link before its target, in a directory before it")
        << QStringList{QStringLiteral("src/a/x"), QStringLiteral("src/b/v2/f"),
                       QStringLiteral("src/a/latest -> ../b/v2")}
        << QStringList{QStringLiteral("a/x"), QStringLiteral("b/v2/f")}
        << QStringList{QStringLiteral("a/"), QStringLiteral("a/x"), QStringLiteral("b/"), QStringLiteral("b/v2/"),
                       QStringLiteral("b/v2/f")}
        << QStringList{QStringLiteral("skips a link to a directory already walked: a/latest")};
    QTest::newRow("a link from outside back into the tree")
        << QStringList{QStringLiteral("outside/o.txt"), QStringLiteral("src/z/f"),
                       QStringLiteral("src/a-out -> ../outside"), QStringLiteral("outside/back -> ../src/z")}
        << QStringList{QStringLiteral("a-out/o.txt"), QStringLiteral("z/f")}
        << QStringList{QStringLiteral("a-out/"), QStringLiteral("a-out/o.txt"), QStringLiteral("z/"),
                       QStringLiteral("z/f")}
        << QStringList{QStringLiteral("skips a link to a directory already walked: a-out/back")};
    // Hidden, it is no directory the walk lists under its own name.
    QTest::newRow("a link to a hidden directory of the tree")
        << QStringList{QStringLiteral("src/.hidden/h"), QStringLiteral("src/view -> .hidden")}
        << QStringList{QStringLiteral("view/h")} << QStringList{QStringLiteral("view/"), QStringLiteral("view/h")}
        << QStringList();
    // Outside the tree, the first name that reaches a directory keeps it.
    QTest::newRow("two links to one directory outside")
        << QStringList{QStringLiteral("outside/sub/s"), QStringLiteral("src/"),
                       QStringLiteral("src/a -> ../outside"), QStringLiteral("src/b -> ../outside/sub")}
        << QStringList{QStringLiteral("a/sub/s")}
        << QStringList{QStringLiteral("a/"), QStringLiteral("a/sub/"), QStringLiteral("a/sub/s")}
        << QStringList{QStringLiteral("skips a link to a directory already walked: b")};
}

void TestFileUtils::walks_keepEachTreeDirectoryUnderItsOwnName()
{
    QFETCH(QStringList, entries);
    QFETCH(QStringList, files);
    QFETCH(QStringList, copied);
    QFETCH(QStringList, skipped);
    QTemporaryDir root;
    create(root.path(), entries);
    const QString src = root.filePath(QStringLiteral("src"));
    const QString copy = root.filePath(QStringLiteral("copy"));

    const ChildWalk walk = walkInChild([&src, &copy] {
        QStringList lines = filesBelow(src);
        copyDirectory(src, copy);
        return lines;
    });

    QVERIFY2(walk.finished, "still walking at the limit");
    QCOMPARE(walk.lines, files);
    QCOMPARE(entriesBelow(copy), copied);
    QCOMPARE(relativeWarnings(walk.warnings, src),
             linesOfEachFunction({QStringLiteral("collectFiles"), QStringLiteral("copyDirectory")}, skipped));
}

void TestFileUtils::walks_handOnNoKernelFileOutsideTheirStart_data()
{
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("mounted");
    QTest::addColumn<QString>("at");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("skipped");
    QTest::addColumn<bool>("deletionMeetsIt");
    QTest::newRow("a link to /proc/self/pagemap")
        << QStringList{QStringLiteral("src/file"), QStringLiteral("src/pm -> /proc/self/pagemap")} << QString()
        << QString() << QStringList{QStringLiteral("file")}
        << QStringLiteral("skips a link into a kernel pseudo file system: pm") << true;
    QTest::newRow("a link to a file of sysfs")
        << QStringList{QStringLiteral("src/file"), QStringLiteral("src/online -> /sys/devices/system/cpu/online")}
        << QString() << QString() << QStringList{QStringLiteral("file")}
        << QStringLiteral("skips a link into a kernel pseudo file system: online") << true;
    QTest::newRow("a link to the trace pipe of a tracefs")
        << QStringList{QStringLiteral("src/file"), QStringLiteral("tracing/"),
                       QStringLiteral("src/pipe -> ../tracing/trace_pipe")}
        << QStringLiteral("tracefs") << QStringLiteral("tracing") << QStringList{QStringLiteral("file")}
        << QStringLiteral("skips a link into a kernel pseudo file system: pipe") << true;
    QTest::newRow("/proc/self/pagemap bound over a file")
        << QStringList{QStringLiteral("src/file"), QStringLiteral("src/bound")} << QStringLiteral("/proc/self/pagemap")
        << QStringLiteral("src/bound") << QStringList{QStringLiteral("file")}
        << QStringLiteral("skips a kernel pseudo file system: bound") << true;
    QTest::newRow("/proc/self/pagemap bound over a file, reached through a link")
        << QStringList{QStringLiteral("src/file"), QStringLiteral("src/link -> ../outside"),
                       QStringLiteral("outside/bound"), QStringLiteral("outside/o.txt")}
        << QStringLiteral("/proc/self/pagemap") << QStringLiteral("outside/bound")
        << QStringList{QStringLiteral("file"), QStringLiteral("link/o.txt")}
        << QStringLiteral("skips a kernel pseudo file system reached through a link: link/bound") << false;
}

// Neither listed nor read: a copy would read "/proc/self/pagemap" for 256 GiB
// and wait on the trace pipe for ever. Each function says what it left; the
// deletion leaves it too.
void TestFileUtils::walks_handOnNoKernelFileOutsideTheirStart()
{
    QFETCH(QStringList, entries);
    QFETCH(QString, mounted);
    QFETCH(QString, at);
    QFETCH(QStringList, files);
    QFETCH(QString, skipped);
    QFETCH(bool, deletionMeetsIt);
    QTemporaryDir root;
    create(root.path(), entries);
    PrivateMounts mounts;
    if (!mounted.isEmpty()) {
        if (!PrivateMounts::available())
            QSKIP("needs a mount namespace of the test's own (root)");
        const QString target = root.filePath(at);
        QVERIFY2(mounted.startsWith(QLatin1Char('/')) ? mounts.bind(mounted, target)
                                                      : mounts.mountKernelFileSystem(mounted, target),
                 qPrintable(mounts.error()));
    }
    const QString src = root.filePath(QStringLiteral("src"));
    const QString copy = root.filePath(QStringLiteral("copy"));
    const QString left = skipped.section(QLatin1Char(' '), -1);

    const ChildWalk walk = walkInChild([&src, &copy] {
        // A copy that reads the kernel file anyway ends at its first 16 MiB.
        const rlimit size = {16 << 20, 16 << 20};
        ::setrlimit(RLIMIT_FSIZE, &size);
        ::signal(SIGXFSZ, SIG_IGN);
        QStringList lines = filesBelow(src);
        copyDirectory(src, copy);
        delFilesInDir(src);
        return lines;
    });

    QVERIFY2(walk.finished, "still walking at the limit");
    QCOMPARE(walk.lines, files);
    QCOMPARE(filesOnly(entriesBelow(copy)), files);
    QStringList functions{QStringLiteral("collectFiles"), QStringLiteral("copyDirectory")};
    if (deletionMeetsIt)
        functions << QStringLiteral("delFilesInDir");
    QCOMPARE(relativeWarnings(walk.warnings, src), linesOfEachFunction(functions, {skipped}));
    QCOMPARE(filesOnly(entriesBelow(src)), deletionMeetsIt ? QStringList{left} : QStringList());
}

void TestFileUtils::walks_listTheKernelFilesOfTheTreeTheyStartIn_data()
{
    QTest::addColumn<bool>("throughLink");
    QTest::newRow("started in the kernel's tree") << false;
    QTest::newRow("started at a link into it") << true;
}

// What a walk starts in is walked as the caller asked, kernel tree or not.
void TestFileUtils::walks_listTheKernelFilesOfTheTreeTheyStartIn()
{
    QFETCH(bool, throughLink);
    const QString kernelTree = QStringLiteral("/proc/sys/kernel/random");
    QTemporaryDir root;
    create(root.path(), {QStringLiteral("start -> ") + kernelTree});
    const QString start = throughLink ? root.filePath(QStringLiteral("start")) : kernelTree;
    QStringList expected;
    qdirCollect(start, expected);
    QVERIFY(!expected.isEmpty());

    LogCapture log;
    QStringList files;
    collectFiles(start, files);

    QCOMPARE(files, expected);
    QCOMPARE(log.lines(QtWarningMsg), QStringList());
}

// Names written on a Latin-1 or a GBK system, in a UTF-8 one.
void TestFileUtils::walks_takeNamesThatAreNoTextByTheirBytes()
{
    Utf8FileNames utf8;
    QTemporaryDir root;
    const QString src = root.filePath(QStringLiteral("src"));
    const QList<QByteArray> files = {"plain.txt",
                                     "caf\xe9.txt",
                                     "\xd6\xd0\xce\xc4.txt",
                                     "\xb2\xe2\xca\xd4/inner.txt",
                                     "\xb2\xe2\xca\xd4/\xe9t\xe9.txt",
                                     "ok/in ok.txt",
                                     "ok/\xff",
                                     "z\xc3\xa9.txt"};
    QVERIFY(QDir().mkpath(src));
    for (const QByteArray &file : files)
        makeByteEntry(src, file);
    const QByteArrayList before = bytesBelow(src);

    QStringList collected;
    LogCapture log;
    collectFiles(src, collected);
    QCOMPARE(collected,
             (QStringList{src + QStringLiteral("/ok/in ok.txt"), src + QStringLiteral("/plain.txt"),
                          src + QStringLiteral("/z\u00e9.txt")}));
    QCOMPARE(log.lines(QtWarningMsg)
                 .filter(QStringLiteral("[ collectFiles ] skips a name that is no text: "))
                 .size(),
             5);

    const QString copy = root.filePath(QStringLiteral("copy"));
    copyDirectory(src, copy);
    QCOMPARE(bytesBelow(copy), before);

    QVERIFY(delFilesInDir(src));
    QCOMPARE(bytesBelow(src), (QByteArrayList{"ok/", "\xb2\xe2\xca\xd4/"}));
    // QTemporaryDir removes by text.
    removeBelow(root.path());
}

// Where find says "Permission denied". Root reads every directory, so the
// walk runs as nobody.
void TestFileUtils::walks_logDirectoriesThatCannotBeRead()
{
    QTemporaryDir root;
    create(root.path(), {QStringLiteral("src/file"), QStringLiteral("src/locked/secret")});
    const QString src = root.filePath(QStringLiteral("src"));
    const QString locked = root.filePath(QStringLiteral("src/locked"));
    QVERIFY(QFile::setPermissions(root.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                   | QFile::ReadOther | QFile::ExeOther));
    QVERIFY(QFile::setPermissions(locked, QFileDevice::Permissions()));
    // Without root, QTemporaryDir could not empty it.
    const auto unlock = qScopeGuard([&locked] {
        QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    });

    const ChildWalk walk = walkInChild([&src, &locked] {
        if (::getuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            return QStringList{QStringLiteral("cannot become nobody")};
        QStringList lines{dirIsEmpty(locked) ? QStringLiteral("empty") : QStringLiteral("not empty")};
        return lines << filesBelow(src);
    });

    QVERIFY2(walk.finished, "still walking at the limit");
    QCOMPARE(walk.lines, (QStringList{QStringLiteral("not empty"), QStringLiteral("file")}));
    const QString denied = QStringLiteral(" cannot read the directory: locked : ")
                           + QString::fromLocal8Bit(std::strerror(EACCES));
    QCOMPARE(relativeWarnings(walk.warnings, src),
             (QStringList{QStringLiteral("[ dirIsEmpty ]") + denied,
                          QStringLiteral("[ collectFiles ]") + denied}));
}

// The directory "sub" and a hidden link to a directory outside the tree
// change places at the first deletion, after the listing saw a directory.
void TestFileUtils::delFilesInDir_entersNoDirectoryExchangedForALink()
{
    QTemporaryDir root;
    QStringList entries{QStringLiteral("src/sub/"), QStringLiteral("src/.swap -> ../outside")};
    for (int index = 0; index < 5; ++index)
        entries << QStringLiteral("outside/o%1.txt").arg(index);
    // Deleted before "sub" is reached: the exchange has long been made then.
    for (int index = 0; index < 2000; ++index)
        entries << QStringLiteral("src/a%1").arg(index, 4, 10, QLatin1Char('0'));
    create(root.path(), entries);
    const QString src = root.filePath(QStringLiteral("src"));

    {
        ExchangeOnEvent exchange(src, IN_DELETE, src + QStringLiteral("/sub"),
                                 src + QStringLiteral("/.swap"));
        QVERIFY(exchange.watching());
        QVERIFY(delFilesInDir(src));
        QVERIFY(QTest::qWaitFor([&exchange] { return exchange.exchanged(); }, childWalkLimitMs));
    }
    QCOMPARE(QDir(root.filePath(QStringLiteral("outside"))).entryList(QDir::Files).size(), 5);
    QCOMPARE(QDir(src).entryList(QDir::Files), QStringList());
}

void TestFileUtils::copyDirectory_readsNoFifoOrDeviceAtAFileName_data()
{
    QTest::addColumn<QString>("form");
    // What is said of "b": nothing where the listing saw no file there, and
    // where the file went after it, why it was not read. A copy that read it
    // and then failed would say "cannot copy" instead.
    QTest::addColumn<QStringList>("warnings");
    QTest::newRow("FIFO bound over the file") << "fifo" << QStringList();
    QTest::newRow("/dev/zero bound over the file") << "device" << QStringList();
    QTest::newRow("file exchanged for a FIFO after the listing")
        << "exchange" << QStringList{QStringLiteral("[ copyDirectory ] not a regular file, not copied: b")};
    QTest::newRow("file exchanged for a link to /proc/self/pagemap after the listing")
        << "kernel exchange"
        << QStringList{QStringLiteral("[ copyDirectory ] a file of a kernel pseudo file system, not copied: b")};
}

void TestFileUtils::copyDirectory_readsNoFifoOrDeviceAtAFileName()
{
    QFETCH(QString, form);
    QFETCH(QStringList, warnings);
    QTemporaryDir root;
    QStringList entries{QStringLiteral("src/b"), QStringLiteral("src/c"), QStringLiteral("copy/")};
    // Copied before "b" is reached: the exchange has long been made then.
    for (int index = 0; index < 500; ++index)
        entries << QStringLiteral("src/a%1").arg(index, 4, 10, QLatin1Char('0'));
    create(root.path(), entries);
    const QString src = root.filePath(QStringLiteral("src"));
    const QString copy = root.filePath(QStringLiteral("copy"));
    makeFifo(src + QStringLiteral("/.fifo"));
    create(src, {QStringLiteral(".kernel -> /proc/self/pagemap")});
    PrivateMounts mounts;
    std::unique_ptr<ExchangeOnEvent> exchange;
    if (form.endsWith(QLatin1String("exchange"))) {
        exchange = std::make_unique<ExchangeOnEvent>(
            copy, IN_CREATE, src + QStringLiteral("/b"),
            src + (form == QLatin1String("exchange") ? QStringLiteral("/.fifo") : QStringLiteral("/.kernel")));
        QVERIFY(exchange->watching());
    } else {
        if (!PrivateMounts::available())
            QSKIP("needs a mount namespace of the test's own (root)");
        QVERIFY2(mounts.bind(form == QLatin1String("fifo") ? src + QStringLiteral("/.fifo")
                                                           : QStringLiteral("/dev/zero"),
                             src + QStringLiteral("/b")),
                 qPrintable(mounts.error()));
    }

    const ChildWalk walk = walkInChild([&src, &copy] {
        // A copy that reads the kernel file anyway ends at its first 16 MiB.
        const rlimit size = {16 << 20, 16 << 20};
        ::setrlimit(RLIMIT_FSIZE, &size);
        ::signal(SIGXFSZ, SIG_IGN);
        copyDirectory(src, copy);
        return entriesBelow(copy);
    });

    QVERIFY2(walk.finished, "still copying at the limit");
    QVERIFY(walk.lines.contains(QStringLiteral("a0499")));
    QVERIFY(walk.lines.contains(QStringLiteral("c")));
    QVERIFY(!walk.lines.contains(QStringLiteral("b")));
    QCOMPARE(relativeWarnings(walk.warnings, src), warnings);
    if (exchange)
        QVERIFY(exchange->exchanged());
}

void TestFileUtils::copyDirectory_followsNoLinkPlantedInTheDestination_data()
{
    QTest::addColumn<QString>("planted");
    QTest::newRow("a link to a directory") << "copy/B -> ../elsewhere";
    QTest::newRow("a link to a file") << "copy/a.txt -> ../elsewhere/victim";
    QTest::newRow("a dangling link") << "copy/a.txt -> ../elsewhere/new";
}

void TestFileUtils::copyDirectory_followsNoLinkPlantedInTheDestination()
{
    QFETCH(QString, planted);
    QTemporaryDir root;
    createSourceTree(root.path());
    create(root.path(), {QStringLiteral("elsewhere/victim"), QStringLiteral("copy/"), planted});
    const QString elsewhere = root.filePath(QStringLiteral("elsewhere"));
    const QStringList before = filesWithContents(elsewhere);

    copyDirectory(root.filePath(QStringLiteral("src")), root.filePath(QStringLiteral("copy")));

    QCOMPARE(filesWithContents(elsewhere), before);
    QVERIFY(QFileInfo(root.filePath(planted.section(QStringLiteral(" -> "), 0, 0))).isSymLink());
    QCOMPARE(readFile(root.filePath(QStringLiteral("copy/link-to-a"))), QByteArray("src/a.txt"));
}

void TestFileUtils::copyDirectory_refusesDestinationReachingTheSourceAnotherWay_data()
{
    QTest::addColumn<QString>("destination");
    QTest::addColumn<bool>("bound");
    // Written, the path leaves the source; followed, ".." after the link
    // lands in it.
    QTest::newRow("up from a link into the source") << "blink/../inside" << false;
    QTest::newRow("a bind mount of a source directory") << "mounted" << true;
}

void TestFileUtils::copyDirectory_refusesDestinationReachingTheSourceAnotherWay()
{
    QFETCH(QString, destination);
    QFETCH(bool, bound);
    QTemporaryDir root;
    createSourceTree(root.path());
    create(root.path(), {QStringLiteral("blink -> src/B"), QStringLiteral("mounted/")});
    const QString src = root.filePath(QStringLiteral("src"));
    PrivateMounts mounts;
    if (bound) {
        if (!PrivateMounts::available())
            QSKIP("needs a mount namespace of the test's own (root)");
        QVERIFY2(mounts.bind(src + QStringLiteral("/B/C"), root.filePath(destination)),
                 qPrintable(mounts.error()));
    }
    const QString dst = root.filePath(destination);

    const ChildWalk walk = walkInChild([&src, &dst] {
        copyDirectory(src, dst);
        return filesBelow(src);
    });

    QVERIFY2(walk.finished, "still copying at the limit");
    QCOMPARE(walk.lines, visibleSourceFiles);
    QVERIFY(
        !walk.warnings.filter(QStringLiteral("[ copyDirectory ] dir_dst lies inside dir_src, not copied:"))
             .isEmpty());
}

namespace {

// Sets a file's immutable flag and clears it again when it goes, so that the
// temporary directory can be removed whatever the test's end.
class ImmutableFile
{
public:
    explicit ImmutableFile(const QString &path)
        : m_fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC))
    {
        m_set = setFlag(true);
    }
    ~ImmutableFile()
    {
        if (m_set)
            setFlag(false);
        if (m_fd >= 0)
            ::close(m_fd);
    }
    ImmutableFile(const ImmutableFile &) = delete;
    ImmutableFile &operator=(const ImmutableFile &) = delete;

    bool isSet() const { return m_set; }

private:
    bool setFlag(bool on)
    {
        int flags = 0;
        if (m_fd < 0 || ::ioctl(m_fd, FS_IOC_GETFLAGS, &flags) != 0)
            return false;
        flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        return ::ioctl(m_fd, FS_IOC_SETFLAGS, &flags) == 0;
    }

    int m_fd;
    bool m_set = false;
};

} // namespace

void TestFileUtils::delFilesInDir_logsEachFileItCannotDelete_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QStringList>("kept");
    QTest::addColumn<int>("error");
    QTest::newRow("an immutable file") << "immutable" << QStringList{QStringLiteral("kept/stays")} << EPERM;
    QTest::newRow("files on a read-only bind mount")
        << "read-only" << QStringList{QStringLiteral("kept/stays"), QStringLiteral("kept/sub/deep")} << EROFS;
    QTest::newRow("a file in a directory the user may not write")
        << "unwritable" << QStringList{QStringLiteral("kept/stays")} << EACCES;
}

// The files of the tree that can be deleted are, each that cannot is logged
// with its reason, and the result is still true.
void TestFileUtils::delFilesInDir_logsEachFileItCannotDelete()
{
    QFETCH(QString, form);
    QFETCH(QStringList, kept);
    QFETCH(int, error);
    if (::getuid() != 0)
        QSKIP("needs root: to set the immutable flag, to mount, to become nobody");
    QTemporaryDir root;
    create(root.path(), {QStringLiteral("src/a.txt"), QStringLiteral("src/kept/stays"),
                         QStringLiteral("src/kept/sub/deep"), QStringLiteral("src/z.txt")});
    const QString src = root.filePath(QStringLiteral("src"));
    PrivateMounts mounts;
    std::unique_ptr<ImmutableFile> immutable;
    if (form == QLatin1String("immutable")) {
        immutable = std::make_unique<ImmutableFile>(src + QStringLiteral("/kept/stays"));
        if (!immutable->isSet())
            QSKIP("the file system keeps no immutable flag");
    } else if (form == QLatin1String("read-only")) {
        if (!PrivateMounts::available())
            QSKIP("needs a mount namespace of the test's own (root)");
        QVERIFY2(mounts.bindReadOnly(src + QStringLiteral("/kept"), src + QStringLiteral("/kept")),
                 qPrintable(mounts.error()));
    } else {
        // Nobody may delete in the tree but in "kept" itself.
        const QFile::Permissions everyone = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                            | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
        QVERIFY(QFile::setPermissions(root.path(), everyone & ~QFile::WriteOther));
        QVERIFY(QFile::setPermissions(src, everyone));
        QVERIFY(QFile::setPermissions(src + QStringLiteral("/kept"), everyone & ~QFile::WriteOther));
        QVERIFY(QFile::setPermissions(src + QStringLiteral("/kept/sub"), everyone));
    }
    const bool asNobody = form == QLatin1String("unwritable");

    const ChildWalk walk = walkInChild([&src, asNobody] {
        if (asNobody && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            return QStringList{QStringLiteral("cannot become nobody")};
        return QStringList{delFilesInDir(src) ? QStringLiteral("true") : QStringLiteral("false")};
    });

    QVERIFY2(walk.finished, "still deleting at the limit");
    QCOMPARE(walk.lines, QStringList{QStringLiteral("true")});
    QStringList left = entriesBelow(src).filter(QRegularExpression(QStringLiteral("[^/]$")));
    QCOMPARE(left, kept);
    QStringList lines;
    for (const QString &file : kept)
        lines << QStringLiteral("[ delFilesInDir ] cannot delete: %1 : %2")
                     .arg(file, QString::fromLocal8Bit(std::strerror(error)));
    QCOMPARE(relativeWarnings(walk.warnings, src), lines);
}

// Large enough that a copy that writes its holes shows in the blocks it
// takes, small enough to be read back whole.
constexpr qint64 sparseFileSize = qint64(16) << 20;

void TestFileUtils::copyDirectory_keepsTheHolesOfSparseFiles_data()
{
    QTest::addColumn<QList<qint64>>("pieces");
    QTest::addColumn<int>("refusal");
    QTest::addColumn<bool>("otherFileSystem");
    // The places of four bytes of data each; the rest is holes.
    const struct
    {
        const char *name;
        QList<qint64> pieces;
    } shapes[] = {
        {"data between holes", {qint64(4) << 20, qint64(9) << 20}},
        {"data at both ends", {0, sparseFileSize - 4}},
        {"a hole alone", {}},
    };
    // How the kernel answers a copy of its own: what copy_file_range fails
    // with, or 0.
    const struct
    {
        const char *name;
        int refusal;
        bool otherFileSystem;
    } kernels[] = {
        {"the kernel copies", 0, false},
        {"to another file system", 0, true},
        {"the kernel lacks the call", ENOSYS, false},
        {"the kernel refuses the files", EINVAL, false},
        {"the kernel refuses another file system", EXDEV, false},
    };
    for (const auto &shape : shapes) {
        for (const auto &kernel : kernels)
            QTest::addRow("%s, %s", shape.name, kernel.name)
                << shape.pieces << kernel.refusal << kernel.otherFileSystem;
    }
}

// The copy holds the same bytes, and takes about the room its data takes,
// not its length.
void TestFileUtils::copyDirectory_keepsTheHolesOfSparseFiles()
{
    QFETCH(QList<qint64>, pieces);
    QFETCH(int, refusal);
    QFETCH(bool, otherFileSystem);
    QTemporaryDir root;
    create(root.path(), {QStringLiteral("src/")});
    const QString src = root.filePath(QStringLiteral("src"));
    const QString copy = root.filePath(QStringLiteral("copy"));
    PrivateMounts mounts;
    if (otherFileSystem) {
        if (!PrivateMounts::available())
            QSKIP("needs a mount namespace of the test's own (root)");
        QVERIFY2(mounts.mountTmpfs(src), qPrintable(mounts.error()));
    }
    const QString sparse = src + QStringLiteral("/sparse");
    makeSparseFile(sparse, sparseFileSize);
    QByteArray expected(int(sparseFileSize), '\0');
    {
        QFile file(sparse);
        QVERIFY(file.open(QIODevice::ReadWrite));
        for (const qint64 place : pieces) {
            QVERIFY(file.seek(place));
            QCOMPARE(file.write("data"), qint64(4));
            expected.replace(int(place), 4, "data");
        }
    }
    struct stat source = {};
    QCOMPARE(::stat(QFile::encodeName(sparse).constData(), &source), 0);
    if (source.st_blocks * 512 >= sparseFileSize / 2)
        QSKIP("the file system keeps no holes");

    const ChildWalk walk = walkInChild([&src, &copy, refusal] {
        if (refusal != 0 && !refuseSystemCall(__NR_copy_file_range, refusal))
            return QStringList{QStringLiteral("cannot refuse copy_file_range")};
        copyDirectory(src, copy);
        return QStringList();
    });

    QVERIFY2(walk.finished, "still copying at the limit");
    QCOMPARE(walk.lines, QStringList());
    QCOMPARE(walk.warnings, QStringList());
    QVERIFY(readFile(copy + QStringLiteral("/sparse")) == expected);
    struct stat copied = {};
    QCOMPARE(::stat(QFile::encodeName(copy + QStringLiteral("/sparse")).constData(), &copied), 0);
    QVERIFY2(copied.st_blocks <= 2 * source.st_blocks + 128,
             qPrintable(QStringLiteral("the copy takes %1 blocks, the file %2")
                            .arg(copied.st_blocks)
                            .arg(source.st_blocks)));
}

// Room for the overlay cases' trees and far less than a copy that met
// itself would take: one that runs on fails here soon.
const QByteArray overlayCaseRoom("size=16m,nr_inodes=4096");

// The mount table of a host with thousands of mounts: a directory of a long
// name bound over and over at another below `root`, until the table holds
// more than `bytes`.
bool crowdMountTable(PrivateMounts &mounts, const QString &root, int bytes)
{
    const QString source = root + QLatin1Char('/') + QString(200, QLatin1Char('s'));
    const QString target = root + QLatin1Char('/') + QString(200, QLatin1Char('t'));
    if (!QDir().mkpath(source) || !QDir().mkpath(target))
        return false;
    while (readFile(QStringLiteral("/proc/self/mountinfo")).size() <= bytes) {
        for (int bind = 0; bind < 256; ++bind) {
            if (!mounts.bind(source, target))
                return false;
        }
    }
    return true;
}

// Beyond the bound of the small files a reader takes.
constexpr int crowdedTableBytes = (1 << 20) + (1 << 18);

// The copy to `dst` wrote `copied` and said nothing, or, when `copied` is
// empty, was refused as one into its own source and wrote nothing.
void expectCopied(const ChildWalk &walk, const QString &dst, const QStringList &copied)
{
    QVERIFY2(walk.finished, "still copying at the limit");
    if (copied.isEmpty()) {
        QCOMPARE(walk.warnings,
                 QStringList{QStringLiteral("[ copyDirectory ] dir_dst lies inside dir_src, not copied: \"%1\"")
                                 .arg(dst)});
        QVERIFY(!QFileInfo::exists(dst));
    } else {
        QCOMPARE(walk.warnings, QStringList());
        QCOMPARE(entriesBelow(dst), copied);
    }
}

void TestFileUtils::copyDirectory_refusesADestinationAnOverlayShowsInTheSource_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("destination");
    // How the mount names the layers: "absolute", "relative" to the current
    // directory, through links whose names hold a blank and a colon ("odd"),
    // or with the backslash escapes the overlay reads for a comma, a colon and
    // a backslash ("escaped").
    QTest::addColumn<QString>("naming");
    // A directory of the view where a file system of its own is mounted, or
    // nothing.
    QTest::addColumn<QString>("mountedInView");
    // Whether the mount table holds more than a megabyte beside the overlay.
    QTest::addColumn<bool>("crowded");
    // What the destination holds after the copy; nothing when it is refused.
    QTest::addColumn<QStringList>("copied");
    // The overlay "outer/m" shows the lower layer "l" below the upper "u".
    QTest::newRow("its view into its upper layer")
        << "outer/m" << "u/ld2" << "absolute" << "" << false << QStringList();
    QTest::newRow("its view into its upper layer, the layers named relative")
        << "outer/m" << "u/ld2" << "relative" << "" << false << QStringList();
    QTest::newRow("its view into its upper layer, the layers' names with a blank and a colon")
        << "outer/m" << "u/ld2" << "odd" << "" << false << QStringList();
    QTest::newRow("its view into its upper layer, the layers named with backslash escapes")
        << "outer/m" << "u/ld2" << "escaped" << "" << false << QStringList();
    QTest::newRow("its view into its lower layer, the layers named with backslash escapes")
        << "outer/m" << "l/x" << "escaped" << "" << false << QStringList();
    QTest::newRow("its view into its upper layer, beside a mount table of over a megabyte")
        << "outer/m" << "u/ld2" << "absolute" << "" << true << QStringList();
    QTest::newRow("its view into its lower layer, beside a mount table of over a megabyte")
        << "outer/m" << "l/x" << "absolute" << "" << true << QStringList();
    QTest::newRow("its upper layer into its view") << "u" << "outer/m/x" << "absolute" << "" << false
                                                   << QStringList();
    QTest::newRow("its view into its lower layer") << "outer/m" << "l/x" << "absolute" << "" << false
                                                   << QStringList();
    QTest::newRow("a directory of its view into its upper layer")
        << "outer/m/ld" << "u/ld/x" << "absolute" << "" << false << QStringList();
    QTest::newRow("a directory of its upper layer into its view")
        << "u/ud" << "outer/m/ud/x" << "absolute" << "" << false << QStringList();
    QTest::newRow("a tree holding its view into its upper layer")
        << "outer" << "u/x" << "absolute" << "" << false << QStringList();
    // Nothing written there shows in the source.
    QTest::newRow("its lower layer into its view")
        << "l" << "outer/m/x" << "absolute" << "" << false
        << QStringList{QStringLiteral("ld/"), QStringLiteral("ld/lf"), QStringLiteral("lfile")};
    QTest::newRow("its upper layer into its lower layer")
        << "u" << "l/x" << "absolute" << "" << false
        << QStringList{QStringLiteral("ud/"), QStringLiteral("ud/uf"), QStringLiteral("ufile")};
    // As on a system whose root is an overlay, with the upper layer on a
    // file system mounted inside it: what is written there is not written
    // through the view.
    QTest::newRow("its upper layer into a file system mounted in its view")
        << "u" << "outer/m/ud/x" << "absolute" << "ud" << false
        << QStringList{QStringLiteral("ud/"), QStringLiteral("ud/uf"), QStringLiteral("ufile")};
    const QStringList wholeView{QStringLiteral("ld/"),   QStringLiteral("ld/lf"), QStringLiteral("lfile"),
                                QStringLiteral("ud/"),   QStringLiteral("ud/uf"), QStringLiteral("ufile")};
    QTest::newRow("its view elsewhere") << "outer/m" << "elsewhere" << "absolute" << "" << false << wholeView;
    QTest::newRow("its view elsewhere, beside a mount table of over a megabyte")
        << "outer/m" << "elsewhere" << "absolute" << "" << true << wholeView;
}

// The merged view and its layers carry devices of their own, yet what is
// written into one shows in another: a copy there would meet itself in the
// source for ever.
void TestFileUtils::copyDirectory_refusesADestinationAnOverlayShowsInTheSource()
{
    QFETCH(QString, source);
    QFETCH(QString, destination);
    QFETCH(QString, naming);
    QFETCH(QString, mountedInView);
    QFETCH(bool, crowded);
    QFETCH(QStringList, copied);
    if (!PrivateMounts::available())
        QSKIP("needs a mount namespace of the test's own (root)");
    QTemporaryDir root;
    PrivateMounts mounts;
    // The layers on a file system that takes them whatever the temporary
    // directory's.
    QVERIFY2(mounts.mountTmpfs(root.path(), overlayCaseRoom), qPrintable(mounts.error()));
    create(root.path(), {QStringLiteral("l/ld/lf"), QStringLiteral("l/lfile"), QStringLiteral("u/ud/uf"),
                         QStringLiteral("u/ufile"), QStringLiteral("w/"), QStringLiteral("outer/o"),
                         QStringLiteral("outer/m/")});
    const QString current = QDir::currentPath();
    const auto restoreCurrent = qScopeGuard([&current] { QDir::setCurrent(current); });
    QStringList lowers{QStringLiteral("l")};
    QString upper = QStringLiteral("u");
    if (naming == QLatin1String("odd")) {
        create(root.path(), {QStringLiteral("lo w:er -> l"), QStringLiteral("up per: -> u")});
        // A colon would part two lower layers.
        lowers = QStringList{QStringLiteral("lo w\\:er")};
        upper = QStringLiteral("up per:");
    } else if (naming == QLatin1String("escaped")) {
        create(root.path(), {QStringLiteral("e/"), QStringLiteral("e:mpty\\ -> e"),
                             QStringLiteral("l,o:w\\er -> l"), QStringLiteral("u,p:p\\er -> u")});
        // The first lower layer ends in an escaped backslash, so the colon
        // after it parts the two.
        lowers = QStringList{QStringLiteral("e\\:mpty\\\\"), QStringLiteral("l\\,o\\:w\\\\er")};
        upper = QStringLiteral("u\\,p\\:p\\\\er");
    }
    const QString prefix = naming == QLatin1String("relative") ? QString() : root.path() + QLatin1Char('/');
    QStringList named;
    for (const QString &lower : lowers)
        named << prefix + lower;
    QVERIFY(QDir::setCurrent(root.path()));
    QVERIFY2(mounts.mountOverlay(named, prefix + upper, prefix + QStringLiteral("w"),
                                 root.filePath(QStringLiteral("outer/m"))),
             qPrintable(mounts.error()));
    if (!mountedInView.isEmpty())
        QVERIFY2(mounts.mountTmpfs(root.filePath(QStringLiteral("outer/m/") + mountedInView)),
                 qPrintable(mounts.error()));
    if (crowded)
        QVERIFY2(crowdMountTable(mounts, root.path(), crowdedTableBytes), qPrintable(mounts.error()));
    const QString src = root.filePath(source);
    const QString dst = root.filePath(destination);

    const ChildWalk walk = walkInChild([&src, &dst] {
        copyDirectory(src, dst);
        return QStringList();
    });

    expectCopied(walk, dst, copied);
}

// As many overlays on one lower layer as a host running as many containers
// of one image mounts.
constexpr int overlaysOnOneLayer = 70;

void TestFileUtils::copyDirectory_refusesOnlyWhatOneOfManyOverlaysOnALayerShows_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("destination");
    // What the destination holds after the copy; nothing when it is refused.
    QTest::addColumn<QStringList>("copied");
    // The overlays "m0" to "m69" each show the lower layer "l" below an upper
    // layer of their own, "u0" to "u69".
    const QString last = QString::number(overlaysOnOneLayer - 1);
    QTest::newRow("an unrelated tree into the shared layer")
        << "elsewhere" << "l/x" << QStringList{QStringLiteral("e/"), QStringLiteral("e/ef"), QStringLiteral("efile")};
    QTest::newRow("the shared layer into the view of one")
        << "l" << "m0/x" << QStringList{QStringLiteral("ld/"), QStringLiteral("ld/lf"), QStringLiteral("lfile")};
    QTest::newRow("the view of the last into the shared layer") << "m" + last << "l/x" << QStringList();
    QTest::newRow("the view of the last into its upper layer") << "m" + last << "u" + last + "/x"
                                                                << QStringList();
}

// Each overlay shows what is written into the shared layer: a copy is refused
// for what one of them shows in the source, however many there are, and for
// nothing else.
void TestFileUtils::copyDirectory_refusesOnlyWhatOneOfManyOverlaysOnALayerShows()
{
    QFETCH(QString, source);
    QFETCH(QString, destination);
    QFETCH(QStringList, copied);
    if (!PrivateMounts::available())
        QSKIP("needs a mount namespace of the test's own (root)");
    QTemporaryDir root;
    PrivateMounts mounts;
    QVERIFY2(mounts.mountTmpfs(root.path(), overlayCaseRoom), qPrintable(mounts.error()));
    create(root.path(), {QStringLiteral("l/ld/lf"), QStringLiteral("l/lfile"), QStringLiteral("elsewhere/e/ef"),
                         QStringLiteral("elsewhere/efile")});
    for (int overlay = 0; overlay < overlaysOnOneLayer; ++overlay) {
        const auto layer = [&root, overlay](char kind) {
            return root.filePath(QStringLiteral("%1%2").arg(QLatin1Char(kind)).arg(overlay));
        };
        QVERIFY(QDir().mkdir(layer('u')) && QDir().mkdir(layer('w')) && QDir().mkdir(layer('m')));
        QVERIFY2(mounts.mountOverlay({root.filePath(QStringLiteral("l"))}, layer('u'), layer('w'), layer('m')),
                 qPrintable(mounts.error()));
    }
    const QString src = root.filePath(source);
    const QString dst = root.filePath(destination);

    const ChildWalk walk = walkInChild([&src, &dst] {
        copyDirectory(src, dst);
        return QStringList();
    });

    expectCopied(walk, dst, copied);
}

void TestFileUtils::copyDirectory_refusesWhereTheMountTableLeavesNoAnswer_data()
{
    // "hidden": an empty file system over /proc, as in a tree entered without
    // one; "circle": names of layers covered by mounts made after them.
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("the mount table cannot be read")
        << "hidden" << "cannot read the mount table to tell where dir_dst shows, not copied:";
    QTest::newRow("the overlays lead round in a circle")
        << "circle" << "the overlays of the mount table lead round in a circle, not copied:";
}

// Without an answer from the table, a copy of a tree that nothing shows at
// the destination is still refused: an overlay it cannot rule out could show
// it there, and the copy would run for ever.
void TestFileUtils::copyDirectory_refusesWhereTheMountTableLeavesNoAnswer()
{
    QFETCH(QString, table);
    QFETCH(QString, refusal);
    if (!PrivateMounts::available())
        QSKIP("needs a mount namespace of the test's own (root)");
    QTemporaryDir root;
    PrivateMounts mounts;
    QVERIFY2(mounts.mountTmpfs(root.path(), overlayCaseRoom), qPrintable(mounts.error()));
    create(root.path(), {QStringLiteral("elsewhere/efile"), QStringLiteral("la/s/"), QStringLiteral("ua/"),
                         QStringLiteral("wa/"), QStringLiteral("a/"), QStringLiteral("lb/"), QStringLiteral("ub/"),
                         QStringLiteral("wb/")});
    const auto path = [&root](const char *name) { return root.filePath(QLatin1String(name)); };
    if (table == QLatin1String("hidden")) {
        QVERIFY2(mounts.mountTmpfs(QStringLiteral("/proc")), qPrintable(mounts.error()));
    } else {
        // The overlay "a" writes into "ua", over which the overlay "b" is
        // mounted; "b" writes into "ub", over which the directory "s" of "a"
        // is bound. Each name read from the table leads into the other, one
        // level deeper each time round.
        QVERIFY2(mounts.mountOverlay({path("la")}, path("ua"), path("wa"), path("a")), qPrintable(mounts.error()));
        QVERIFY2(mounts.mountOverlay({path("lb")}, path("ub"), path("wb"), path("ua")), qPrintable(mounts.error()));
        QVERIFY2(mounts.bind(path("a/s"), path("ub")), qPrintable(mounts.error()));
    }
    const QString src = path("elsewhere");
    const QString dst = path("a/s/k");

    const ChildWalk walk = walkInChild([&src, &dst] {
        copyDirectory(src, dst);
        return QStringList();
    });

    QVERIFY2(walk.finished, "still looking at the limit");
    QCOMPARE(walk.warnings, QStringList{QStringLiteral("[ copyDirectory ] %1 \"%2\"").arg(refusal, dst)});
    QVERIFY(!QFileInfo::exists(dst));
}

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
