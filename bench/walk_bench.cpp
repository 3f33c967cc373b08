// Not a test: what the tree functions cost on the trees where their former
// form grew beyond the tree's size, beside the system's own tools doing the
// same work. Each side runs as a program of its own, started the same way, so
// that its time and its peak memory are measured alike.

#include "file_utils.h"
#include "spawn_command.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr int chainDepth = 1000;
constexpr int deepChainDepth = 16000;
constexpr int directoryEntries = 300000;

struct Cost
{
    double seconds = 0;
    long peakKilobytes = 0;
};

// Starts `command` with its output on /dev/null and waits for it. The peak
// is what GNU time reports: a child started from this program would count
// this program's own memory until its exec.
Cost measure(const CommandLine &command, const QByteArray &peakFile)
{
    const int nothing = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    const auto started = std::chrono::steady_clock::now();
    const pid_t pid =
        startCommand(CommandLine{"/usr/bin/time", "-f", "%M", "-o", peakFile} + command, nothing);
    ::close(nothing);
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s failed\n", command.front().constData());
        std::exit(1);
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
    QFile peak(QFile::decodeName(peakFile));
    peak.open(QIODevice::ReadOnly);
    return {took.count(), peak.readAll().trimmed().toLong()};
}

// The median of each figure over the rounds; `before` runs ahead of each
// round untimed.
Cost median(const CommandLine &command, int rounds, const CommandLine &before, const QByteArray &peakFile)
{
    std::vector<double> seconds;
    std::vector<long> peaks;
    for (int round = 0; round < rounds; ++round) {
        if (!before.isEmpty())
            measure(before, peakFile);
        const Cost cost = measure(command, peakFile);
        seconds.push_back(cost.seconds);
        peaks.push_back(cost.peakKilobytes);
    }
    std::sort(seconds.begin(), seconds.end());
    std::sort(peaks.begin(), peaks.end());
    return {seconds[seconds.size() / 2], peaks[peaks.size() / 2]};
}

// A chain of `depth` directories, a small file at each level or at the
// deepest only.
void makeChain(const QByteArray &root, int depth = chainDepth, bool fileAtEachLevel = true)
{
    int at = ::open(root.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int level = 0; level <= depth && at >= 0; ++level) {
        if (fileAtEachLevel || level == depth) {
            const int file = ::openat(at, "f", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
            if (file < 0 || ::write(file, "level\n", 6) != 6)
                std::exit(1);
            ::close(file);
        }
        if (level == depth)
            break;
        ::mkdirat(at, "d", 0755);
        const int below = ::openat(at, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(at);
        at = below;
    }
    ::close(at);
}

int collectedFileCount(const QString &dir)
{
    QStringList files;
    collectFiles(dir, files);
    return files.size();
}

void makeWideDirectory(const QByteArray &root)
{
    const int at = ::open(root.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    char name[32];
    for (int entry = 0; entry < directoryEntries; ++entry) {
        std::snprintf(name, sizeof name, "entry%06d", entry);
        const int file = ::openat(at, name, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (file < 0)
            std::exit(1);
        ::close(file);
    }
    ::close(at);
}

constexpr qint64 sparseFileSize = qint64(1) << 30;
constexpr int smallFileDirectories = 200;
constexpr int smallFilesEach = 1000;

// A file of 1 GiB that holds 4 bytes of data, the rest a hole.
void makeSparseTree(const QByteArray &root)
{
    const int file = ::open((root + "/sparse").constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (file < 0 || ::ftruncate(file, sparseFileSize) != 0 || ::pwrite(file, "data", 4, sparseFileSize / 2) != 4)
        std::exit(1);
    ::close(file);
}

// 200,000 files of 64 bytes, 1,000 in each of 200 directories.
void makeSmallFiles(const QByteArray &root)
{
    const QByteArray contents(64, 'x');
    char name[32];
    for (int directory = 0; directory < smallFileDirectories; ++directory) {
        std::snprintf(name, sizeof name, "/dir%03d", directory);
        const QByteArray path = root + QByteArray(name);
        ::mkdir(path.constData(), 0755);
        const int at = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        for (int entry = 0; entry < smallFilesEach && at >= 0; ++entry) {
            std::snprintf(name, sizeof name, "file%04d", entry);
            const int file = ::openat(at, name, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
            if (file < 0 || ::write(file, contents.constData(), size_t(contents.size())) != contents.size())
                std::exit(1);
            ::close(file);
        }
        if (at < 0)
            std::exit(1);
        ::close(at);
    }
}

// The room a file takes on the disk, in kB.
long allocatedKilobytes(const QByteArray &path)
{
    struct stat status = {};
    return ::stat(path.constData(), &status) == 0 ? long(status.st_blocks) / 2 : -1;
}

void printRow(const char *figure, const Cost &ours, const char *floorName, const Cost &floor)
{
    std::printf("%-34s | %9.3f s | %8ld kB | %-10s | %9.3f s | %8ld kB | %6.2f\n", figure, ours.seconds,
                ours.peakKilobytes, floorName, floor.seconds, floor.peakKilobytes,
                ours.seconds / floor.seconds);
}

// The copy of a sparse file and of many small ones, each beside cp -r; the
// room each copy of the sparse file takes is printed below the table.
QByteArray printCopyRows(const QByteArray &self, const QTemporaryDir &work, int rounds, const QByteArray &peak)
{
    const auto madeDirectory = [&work](const char *name) {
        const QString path = work.filePath(QLatin1String(name));
        QDir().mkpath(path);
        return QFile::encodeName(path);
    };
    const QByteArray sparse = madeDirectory("sparse");
    const QByteArray small = madeDirectory("small");
    const QByteArray copy = QFile::encodeName(work.filePath(QStringLiteral("copy")));
    makeSparseTree(sparse);
    makeSmallFiles(small);
    const CommandLine clear = {"rm", "-rf", copy};

    const Cost ours = median({self, "--copy", sparse, copy}, rounds, clear, peak);
    const long oursAllocated = allocatedKilobytes(copy + "/sparse");
    const Cost floor = median({"cp", "-r", sparse, copy}, rounds, clear, peak);
    const long floorAllocated = allocatedKilobytes(copy + "/sparse");
    printRow("copy of 1 GiB holding 4 bytes", ours, "cp -r", floor);
    printRow("copy of 200000 small files", median({self, "--copy", small, copy}, rounds, clear, peak), "cp -r",
             median({"cp", "-r", small, copy}, rounds, clear, peak));
    measure(clear, peak);
    return QByteArray::number(qlonglong(oursAllocated)) + " kB taken by the sparse copy, "
           + QByteArray::number(qlonglong(floorAllocated)) + " kB by cp -r's";
}

int runOne(int argc, char **argv)
{
    const QString first = QFile::decodeName(argv[2]);
    if (std::strcmp(argv[1], "--copy") == 0 && argc == 4)
        copyDirectory(first, QFile::decodeName(argv[3]));
    else if (std::strcmp(argv[1], "--empty") == 0)
        std::printf("%d\n", int(dirIsEmpty(first)));
    else if (std::strcmp(argv[1], "--collect") == 0)
        std::printf("%d\n", collectedFileCount(first));
    else if (std::strcmp(argv[1], "--nothing") == 0)
        return 0;
    else if (std::strcmp(argv[1], "--qdir-empty") == 0)
        std::printf(
            "%d\n",
            int(QDir(first).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot).isEmpty()));
    else
        return 2;
    return 0;
}

// What a walk's memory does with the depth: a chain 16,000 deep with one file
// at its bottom, listed beside find. The chain goes with rm, which removes it
// through descriptors too.
void printDeepChainRow(const QByteArray &self, const QTemporaryDir &work, int rounds, const QByteArray &peak)
{
    const QByteArray deep = QFile::encodeName(work.filePath(QStringLiteral("deep")));
    QDir().mkpath(QFile::decodeName(deep));
    makeChain(deep, deepChainDepth, false);
    printRow("collectFiles of a 16000-deep chain", median({self, "--collect", deep}, rounds, {}, peak),
             "find", median({"find", deep, "-type", "f"}, rounds, {}, peak));
    measure({"rm", "-rf", deep}, peak);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc >= 3 && std::strncmp(argv[1], "--", 2) == 0 && std::strcmp(argv[1], "--rounds") != 0)
        return runOne(argc, argv);
    const int rounds =
        argc == 3 && std::strcmp(argv[1], "--rounds") == 0 ? std::max(1, std::atoi(argv[2])) : 5;

    QTemporaryDir work(QDir::tempPath() + QStringLiteral("/walk_bench-XXXXXX"));
    const QByteArray self = QFile::encodeName(QFileInfo(QString::fromLocal8Bit(argv[0])).absoluteFilePath());
    const QByteArray chain = QFile::encodeName(work.filePath(QStringLiteral("chain")));
    const QByteArray copy = QFile::encodeName(work.filePath(QStringLiteral("copy")));
    const QByteArray wide = QFile::encodeName(work.filePath(QStringLiteral("wide")));
    QDir().mkpath(QFile::decodeName(chain));
    QDir().mkpath(QFile::decodeName(wide));
    makeChain(chain);
    makeWideDirectory(wide);
    const CommandLine clear = {"rm", "-rf", copy};
    const QByteArray peak = QFile::encodeName(work.filePath(QStringLiteral("peak")));

    std::printf("%-34s | %11s | %11s | %-10s | %11s | %11s | %6s\n", "figure", "halvex", "peak", "floor",
                "floor", "peak", "ratio");
    std::printf("%s\n", QByteArray(110, '-').constData());
    printRow("copy of a 1000-deep chain", median({self, "--copy", chain, copy}, rounds, clear, peak), "cp -r",
             median({"cp", "-r", chain, copy}, rounds, clear, peak));
    printDeepChainRow(self, work, rounds, peak);
    printRow("dirIsEmpty of 300000 entries", median({self, "--empty", wide}, rounds, {}, peak), "ls -f",
             median({"ls", "-f", wide}, rounds, {}, peak));
    printRow("QDir listing of 300000 entries", median({self, "--qdir-empty", wide}, rounds, {}, peak),
             "ls -f", median({"ls", "-f", wide}, rounds, {}, peak));
    const QByteArray sparseRoom = printCopyRows(self, work, rounds, peak);
    printRow("the program doing nothing", median({self, "--nothing", wide}, rounds, {}, peak), "true",
             median({"true"}, rounds, {}, peak));
    std::printf(
        "medians of %d rounds; each side a program of its own under /usr/bin/time, which gives the peak\n",
        rounds);
    std::printf("%s\n", sparseRoom.constData());
    measure(clear, peak);
    return 0;
}
