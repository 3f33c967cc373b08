/*
 * Builds and inspects directory trees for tests through descriptors and names relative to a parent
 * (openat, mkdirat, unlinkat), so no full path is ever handed to the kernel, however deep the
 * tree. makeByteEntry and makeDeepChain build trees. bytesBelow lists one as sorted text lines,
 * countDeepChain measures a chain, and removeBelow empties a root. Listing and removal share
 * walkBelow, which holds one directory descriptor at a time and climbs back through "..". The two
 * TreeVisit callbacks decide what happens at each entry. Any failure ends the process through
 * qFatal.
 */
#include "byte_tree.h"

#include <QFile>
#include <QVector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>

namespace {

int openRoot(const QString &root)
{
    // Unlike openBelow, this does not refuse a link, so a root given as a link to a directory is
    // opened.
    const int fd = ::open(QFile::encodeName(root).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        qFatal("cannot open %s", qPrintable(root));
    return fd;
}

int openBelow(int at, const char *name)
{
    // O_NOFOLLOW makes a link fail here instead of being followed. The result is -1 on any
    // failure, and each caller decides what that means.
    return ::openat(at, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

void writeAt(int at, const QByteArray &name, const QByteArray &contents)
{
    const int fd = ::openat(at, name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || ::write(fd, contents.constData(), size_t(contents.size())) != contents.size())
        qFatal("cannot write %s", name.constData());
    ::close(fd);
}

// The names of the directory but "." and "..", read through a descriptor of
// their own that is closed before they are returned.
QByteArrayList namesIn(int directory)
{
    // fdopendir takes over the descriptor from openat and closedir closes it, so the caller's
    // descriptor stays open. A failed openat makes fdopendir fail as well, which ends in qFatal.
    DIR *stream = ::fdopendir(::openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!stream)
        qFatal("cannot list a directory");
    QByteArrayList names;
    while (const dirent *entry = ::readdir(stream)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names << name;
    }
    ::closedir(stream);
    return names;
}

QByteArray contentsAt(int at, const QByteArray &name)
{
    // O_NONBLOCK keeps opening a FIFO from waiting for a writer. An entry that cannot be opened or
    // read yields empty contents and no error.
    const int fd = ::openat(at, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    QByteArray contents;
    char buffer[4096];
    ssize_t got = 0;
    while (fd >= 0 && (got = ::read(fd, buffer, sizeof buffer)) > 0)
        contents.append(buffer, int(got));
    if (fd >= 0)
        ::close(fd);
    return contents;
}

// What a walk of a tree is told. `enter` sees each entry below the root, as
// its path relative to the root, and says whether the walk goes into it (a
// directory, never a link); `leave` sees each directory entered once the
// walk has come back out of it, `parent` being the directory that holds it.
struct TreeVisit
{
    std::function<bool(int parent, const QByteArray &name, const QByteArray &path)> enter;
    std::function<void(int parent, const QByteArray &name)> leave;
};

// Walks everything below `root` depth first, holding one descriptor however
// deep the tree: a level's names are read before it is entered, and the walk
// comes back up through "..". The tree must hold still meanwhile.
void walkBelow(int root, const TreeVisit &visit)
{
    struct Level
    {
        int pathSize; // of the path to the level, "" or ending in "/"
        QByteArrayList names;
        int next = 0;
    };
    QByteArray path;
    QVector<Level> levels{{0, namesIn(root), 0}};
    // A descriptor of the walk's own, so that closing it on the way down leaves the caller's root
    // open.
    int at = ::openat(root, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (at < 0)
        qFatal("cannot open a directory again");
    for (;;) {
        Level &level = levels.last();
        if (level.next == level.names.size()) {
            levels.removeLast();
            if (levels.isEmpty())
                break;
            const int parent = ::openat(at, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            ::close(at);
            if (parent < 0)
                qFatal("cannot go back up a tree");
            at = parent;
            const Level &above = levels.last();
            path.truncate(above.pathSize);
            // next was already advanced past the name that led into the level just left, so next -
            // 1 names that directory. leave gets it with `at` on its parent, which lets
            // removeBelow delete it there.
            visit.leave(at, above.names.at(above.next - 1));
            continue;
        }
        const QByteArray name = level.names.at(level.next++);
        path.truncate(level.pathSize);
        path += name;
        // An entry not entered gets no leave call either.
        if (!visit.enter(at, name, path))
            continue;
        const int below = openBelow(at, name.constData());
        ::close(at);
        if (below < 0)
            qFatal("cannot enter %s", path.constData());
        at = below;
        path += '/';
        // Entering "a" from the root makes the path "a/", so its child "b" is reported as "a/b".
        levels.append({path.size(), namesIn(at), 0});
    }
    ::close(at);
}

bool isDirectoryAt(int at, const QByteArray &name)
{
    struct stat status;
    if (::fstatat(at, name.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        qFatal("cannot examine %s", name.constData());
    return S_ISDIR(status.st_mode);
}

} // namespace

// Empty names are skipped, so a leading or doubled "/" is harmless, and a trailing "/" (for
// example "a/") makes only directories. A failed mkdirat is ignored, since the directory may
// already exist; opening it is what decides.
void makeByteEntry(const QString &root, const QByteArray &relative)
{
    int at = openRoot(root);
    const QByteArrayList names = relative.split('/');
    for (int index = 0; index < names.size(); ++index) {
        const QByteArray &name = names.at(index);
        if (name.isEmpty())
            continue;
        if (index + 1 == names.size()) {
            // The file holds its own relative path, so "x/y" contains "x/y".
            writeAt(at, name, relative);
            break;
        }
        ::mkdirat(at, name.constData(), 0755);
        const int below = openBelow(at, name.constData());
        if (below < 0)
            qFatal("cannot make %s", relative.constData());
        ::close(at);
        at = below;
    }
    ::close(at);
}

QByteArrayList bytesBelow(const QString &root)
{
    QByteArrayList entries;
    const int fd = openRoot(root);
    // A directory is listed as "x/", a link as "x ->", and anything else as "x = " plus its
    // contents. Only directories are entered.
    walkBelow(fd, {[&entries](int parent, const QByteArray &name, const QByteArray &path) {
                       struct stat status;
                       if (::fstatat(parent, name.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0)
                           qFatal("cannot examine %s", path.constData());
                       if (S_ISDIR(status.st_mode))
                           entries << path + '/';
                       else if (S_ISLNK(status.st_mode))
                           entries << path + " ->";
                       else
                           entries << path + " = " + contentsAt(parent, name);
                       return S_ISDIR(status.st_mode);
                   },
                   [](int, const QByteArray &) {}});
    ::close(fd);
    // Sorting makes the result independent of readdir's order.
    std::sort(entries.begin(), entries.end());
    return entries;
}

// Depth 2 makes d/d with one file "f" at the deepest level, or with "f" at all three levels when
// fileAtEachLevel is set. A "d" that already exists stops the process, since mkdirat must succeed.
void makeDeepChain(const QString &root, int depth, bool fileAtEachLevel)
{
    int at = openRoot(root);
    for (int level = 0;; ++level) {
        if (fileAtEachLevel || level == depth)
            writeAt(at, "f", "f");
        if (level == depth)
            break;
        const int below = ::mkdirat(at, "d", 0755) == 0 ? openBelow(at, "d") : -1;
        if (below < 0)
            qFatal("cannot make level %d of the chain", level + 1);
        ::close(at);
        at = below;
    }
    ::close(at);
}

// levels counts the "d" directories descended, and files counts a regular "f" at each level, the
// root included. For the depth-2 chain with a file at each level, that gives 2 levels and 3 files.
ChainCount countDeepChain(const QString &root)
{
    ChainCount count;
    int at = openRoot(root);
    for (;;) {
        struct stat status;
        if (::fstatat(at, "f", &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(status.st_mode))
            ++count.files;
        const int below = openBelow(at, "d");
        ::close(at);
        if (below < 0)
            break;
        at = below;
        ++count.levels;
    }
    return count;
}

// Files and links are unlinked as the walk meets them. A directory is removed in leave, once it
// has been emptied, and the root itself stays.
void removeBelow(const QString &root)
{
    const int fd = openRoot(root);
    walkBelow(fd, {[](int parent, const QByteArray &name, const QByteArray &path) {
                       if (isDirectoryAt(parent, name))
                           return true;
                       if (::unlinkat(parent, name.constData(), 0) != 0)
                           qFatal("cannot remove %s", path.constData());
                       return false;
                   },
                   [](int parent, const QByteArray &name) {
                       if (::unlinkat(parent, name.constData(), AT_REMOVEDIR) != 0)
                           qFatal("cannot remove the directory %s", name.constData());
                   }});
    ::close(fd);
}
