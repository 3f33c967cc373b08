#include "directory_walk.h"

#include "directory_chain.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QSet>

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <vector>

namespace {

// Kernel trees describe the running system rather than hold files, and their
// links lead anywhere: "/proc/self/root" to "/", the device links of sysfs
// across all of "/sys"; some files of them block a reader or never end.
bool isKernelPseudoFileSystem(unsigned long type)
{
    switch (type) {
    case PROC_SUPER_MAGIC:
    case SYSFS_MAGIC:
    case CGROUP_SUPER_MAGIC:
    case CGROUP2_SUPER_MAGIC:
    case TRACEFS_MAGIC:
    case DEBUGFS_MAGIC:
    case SECURITYFS_MAGIC:
    case 0x62656570: // configfs
    case BPF_FS_MAGIC:
    case BINFMTFS_MAGIC:
    case PSTOREFS_MAGIC:
    case EFIVARFS_MAGIC:
    case DEVPTS_SUPER_MAGIC:
    case 0x19800202: // mqueue
    case 0x65735543: // fusectl
    case SELINUX_MAGIC:
    case SMACK_MAGIC:
    case NSFS_MAGIC:
        return true;
    default:
        return false;
    }
}

enum class Kind {
    File,
    Directory,
    Other,   // a link to something else that exists: listed, neither walked nor
             // read
    Excluded // a FIFO, socket or device, a dangling link: QDir lists none of them
};

// What QDir sees at the name: it looks through a link.
Kind kindOf(int directory, const char *name, bool &isLink)
{
    struct stat status;
    isLink = false;
    if (::fstatat(directory, name, &status, AT_SYMLINK_NOFOLLOW) != 0)
        return Kind::Excluded;
    if (S_ISLNK(status.st_mode)) {
        isLink = true;
        if (::fstatat(directory, name, &status, 0) != 0)
            return Kind::Excluded;
        return S_ISREG(status.st_mode) ? Kind::File : S_ISDIR(status.st_mode) ? Kind::Directory : Kind::Other;
    }
    return S_ISREG(status.st_mode) ? Kind::File : S_ISDIR(status.st_mode) ? Kind::Directory : Kind::Excluded;
}

bool isVisible(const char *name)
{
    return name[0] != '.';
}

// Hands each visible name of the directory to `take` until it returns false;
// errno when the directory cannot be read, 0 otherwise.
int readNames(int directory, const std::function<bool(const char *)> &take)
{
    // A descriptor of its own, so that the listing has its own offset.
    const int listing = ::openat(directory, ".", O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
    DIR *stream = listing < 0 ? nullptr : ::fdopendir(listing);
    if (!stream) {
        const int error = errno;
        if (listing >= 0)
            ::close(listing);
        return error;
    }
    int error = 0;
    for (;;) {
        errno = 0;
        const dirent *entry = ::readdir(stream);
        if (!entry) {
            error = errno;
            break;
        }
        if (isVisible(entry->d_name) && !take(entry->d_name))
            break;
    }
    ::closedir(stream);
    return error;
}

struct Listed
{
    QByteArray name;
    // What QDir sorts by: the name as text in lower case.
    QString key;
    Kind kind;
    bool isLink;
};

QByteArray joined(const QByteArray &path, const QByteArray &name)
{
    return path.isEmpty() ? name : path + '/' + name;
}

// An error of opening a path that says nothing stands there as a directory;
// any other is worth a word.
bool namesNoDirectory(int error)
{
    return error == ENOENT || error == ENOTDIR || error == ELOOP || error == ENAMETOOLONG;
}

// Where find would say "Permission denied".
void logUnreadable(const char *function, const QString &path, int error)
{
    qWarning() << "[" << function << "]" << "cannot read the directory:" << path << ":"
               << std::strerror(error);
}

} // namespace

DirectoryWalk::DirectoryWalk(const QString &start, const char *function, Links links)
    : m_start(start.isEmpty() ? QStringLiteral(".") : start)
    , m_startText(QDir(start).absolutePath())
    , m_function(function)
    , m_links(links)
{
}

QString DirectoryWalk::pathText(const QByteArray &path) const
{
    if (path.isEmpty())
        return m_startText;
    return m_startText + (m_startText.endsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/"))
           + QFile::decodeName(path);
}

void DirectoryWalk::warn(const char *reason, const QByteArray &path) const
{
    if (!m_function)
        return;
    qWarning() << "[" << m_function << "]" << reason << pathText(path);
}

void DirectoryWalk::warnUnreadable(const QByteArray &path, int error) const
{
    if (!m_function)
        return;
    logUnreadable(m_function, pathText(path), error);
}

const char *DirectoryWalk::skipReason(int directory, const struct stat &status, bool isLink,
                                      bool belowLink) const
{
    struct statfs fileSystem = {};
    if (status.st_dev == m_startDevice || ::fstatfs(directory, &fileSystem) != 0
        || !isKernelPseudoFileSystem(fileSystem.f_type))
        return nullptr;
    if (isLink)
        return "skips a link into a kernel pseudo file system:";
    return belowLink ? "skips a kernel pseudo file system reached through a link:"
                     : "skips a kernel pseudo file system:";
}

void DirectoryWalk::run(WalkVisitor &visitor)
{
    const int start = ::open(QFile::encodeName(m_start).constData(),
                             O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (start < 0) {
        if (!namesNoDirectory(errno))
            warnUnreadable(QByteArray(), errno);
        return;
    }
    DirectoryChain chain(start);
    struct stat startStatus = {};
    ::fstat(start, &startStatus);
    m_startDevice = startStatus.st_dev;
    QSet<DirectoryIdentity> entered{chain.currentIdentity()};

    const auto list = [this](int directory, const QByteArray &path) {
        std::vector<Listed> entries;
        const int error = readNames(directory, [&](const char *name) {
            bool isLink = false;
            const Kind kind = kindOf(directory, name, isLink);
            if (kind != Kind::Excluded)
                entries.push_back({name, QFile::decodeName(name).toLower(), kind, isLink});
            return true;
        });
        if (error != 0)
            warnUnreadable(path, error);
        std::sort(entries.begin(), entries.end(), [](const Listed &first, const Listed &second) {
            return first.key != second.key ? first.key < second.key : first.name < second.name;
        });
        return entries;
    };

    struct Level
    {
        std::vector<Listed> entries;
        std::size_t next;
        WalkEntry self;
        bool belowLink;
    };
    std::vector<Level> levels;
    levels.push_back({list(start, QByteArray()), 0, {-1, QByteArray(), QByteArray(), false}, false});
    while (!levels.empty()) {
        Level &level = levels.back();
        if (level.next == level.entries.size()) {
            const WalkEntry self = level.self;
            levels.pop_back();
            if (levels.empty())
                break;
            visitor.leave(self);
            if (!chain.leave()) {
                warn("stops, the tree was moved while walked:", self.path);
                break;
            }
            continue;
        }
        const Listed &listed = level.entries[level.next++];
        const WalkEntry entry{chain.current(), listed.name, joined(level.self.path, listed.name),
                              listed.isLink};
        if (listed.kind == Kind::File) {
            visitor.file(entry);
            continue;
        }
        if (listed.kind != Kind::Directory || (listed.isLink && m_links == Links::Keep))
            continue;
        struct stat status = {};
        if (chain.enter(listed.name, listed.isLink, status) < 0) {
            // A name that became a link since the listing is not entered:
            // it may lead anywhere.
            if (errno == ELOOP || errno == ENOTDIR || errno == ENOENT)
                warn("skips a name that is no directory any more:", entry.path);
            else
                warnUnreadable(entry.path, errno);
            continue;
        }
        const DirectoryIdentity identity = DirectoryIdentity::of(status);
        const char *reason = entered.contains(identity)
                                 ? (listed.isLink ? "skips a link to a directory already walked:"
                                                  : "skips a directory already walked:")
                                 : skipReason(chain.current(), status, listed.isLink, level.belowLink);
        if (reason)
            warn(reason, entry.path);
        if (reason || !visitor.enter(entry, status)) {
            chain.leave();
            continue;
        }
        entered.insert(identity);
        const bool belowLink = level.belowLink || listed.isLink;
        std::vector<Listed> entries = list(chain.current(), entry.path);
        levels.push_back({std::move(entries), 0, entry, belowLink});
    }
}

bool directoryHoldsNothingVisible(const QString &path, const char *function)
{
    const int directory = ::open(QFile::encodeName(path.isEmpty() ? QStringLiteral(".") : path).constData(),
                                 O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (directory < 0) {
        if (namesNoDirectory(errno))
            return true;
        logUnreadable(function, QDir(path).absolutePath(), errno);
        return false;
    }
    bool found = false;
    const int error = readNames(directory, [&](const char *name) {
        bool isLink = false;
        found = kindOf(directory, name, isLink) != Kind::Excluded;
        return !found;
    });
    ::close(directory);
    if (error != 0) {
        logUnreadable(function, QDir(path).absolutePath(), error);
        return false;
    }
    return !found;
}
