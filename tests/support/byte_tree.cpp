#include "byte_tree.h"

#include <QFile>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>

namespace {

int openRoot(const QString &root)
{
    const int fd = ::open(QFile::encodeName(root).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        qFatal("cannot open %s", qPrintable(root));
    return fd;
}

int openBelow(int at, const char *name)
{
    return ::openat(at, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

void writeAt(int at, const QByteArray &name, const QByteArray &contents)
{
    const int fd = ::openat(at, name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || ::write(fd, contents.constData(), size_t(contents.size())) != contents.size())
        qFatal("cannot write %s", name.constData());
    ::close(fd);
}

// Calls `visit` with each name of the directory but "." and "..".
void eachName(int directory, const std::function<void(const QByteArray &)> &visit)
{
    DIR *stream = ::fdopendir(::dup(directory));
    if (!stream)
        qFatal("cannot list a directory");
    QByteArrayList names;
    while (const dirent *entry = ::readdir(stream)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names << name;
    }
    ::closedir(stream);
    for (const QByteArray &name : qAsConst(names))
        visit(name);
}

QByteArray contentsAt(int at, const QByteArray &name)
{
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

void listBelow(int directory, const QByteArray &prefix, QByteArrayList &entries)
{
    eachName(directory, [&](const QByteArray &name) {
        struct stat status;
        if (::fstatat(directory, name.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0)
            qFatal("cannot examine %s", name.constData());
        if (S_ISDIR(status.st_mode)) {
            entries << prefix + name + '/';
            const int below = openBelow(directory, name.constData());
            listBelow(below, prefix + name + '/', entries);
            ::close(below);
        } else if (S_ISLNK(status.st_mode)) {
            entries << prefix + name + " ->";
        } else {
            entries << prefix + name + " = " + contentsAt(directory, name);
        }
    });
}

void removeAll(int directory)
{
    eachName(directory, [&](const QByteArray &name) {
        if (::unlinkat(directory, name.constData(), 0) == 0)
            return;
        const int below = openBelow(directory, name.constData());
        if (below < 0)
            qFatal("cannot remove %s", name.constData());
        removeAll(below);
        ::close(below);
        if (::unlinkat(directory, name.constData(), AT_REMOVEDIR) != 0)
            qFatal("cannot remove the directory %s", name.constData());
    });
}

} // namespace

void makeByteEntry(const QString &root, const QByteArray &relative)
{
    int at = openRoot(root);
    const QByteArrayList names = relative.split('/');
    for (int index = 0; index < names.size(); ++index) {
        const QByteArray &name = names.at(index);
        if (name.isEmpty())
            continue;
        if (index + 1 == names.size()) {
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
    listBelow(fd, QByteArray(), entries);
    ::close(fd);
    std::sort(entries.begin(), entries.end());
    return entries;
}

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

void removeBelow(const QString &root)
{
    // Deeper than a recursion may go: the chain is taken apart from its
    // bottom, going up through "..".
    int at = openRoot(root);
    int depth = 0;
    for (int below; (below = openBelow(at, "d")) >= 0; ++depth) {
        ::close(at);
        at = below;
    }
    for (; depth > 0; --depth) {
        removeAll(at);
        const int parent = ::openat(at, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(at);
        if (parent < 0 || ::unlinkat(parent, "d", AT_REMOVEDIR) != 0)
            qFatal("cannot remove level %d of the chain", depth);
        at = parent;
    }
    removeAll(at);
    ::close(at);
}
