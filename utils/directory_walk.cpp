#include "directory_walk.h"

#include "descriptor.h"
#include "descriptor_budget.h"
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

// What QDir sees at the name: it looks through a link. `device` is that of
// what it sees.
Kind kindOf(int directory, const char *name, bool &isLink, dev_t &device)
{
    struct stat status;
    isLink = false;
    if (::fstatat(directory, name, &status, AT_SYMLINK_NOFOLLOW) != 0)
        return Kind::Excluded;
    if (S_ISLNK(status.st_mode)) {
        isLink = true;
        if (::fstatat(directory, name, &status, 0) != 0)
            return Kind::Excluded;
        device = status.st_dev;
        return S_ISREG(status.st_mode) ? Kind::File : S_ISDIR(status.st_mode) ? Kind::Directory : Kind::Other;
    }
    device = status.st_dev;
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

void appendName(QByteArray &path, const QByteArray &name)
{
    if (!path.isEmpty())
        path += '/';
    path += name;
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

const char *kernelTreeReason(bool isLink, bool belowLink)
{
    if (isLink)
        return "skips a link into a kernel pseudo file system:";
    return belowLink ? "skips a kernel pseudo file system reached through a link:"
                     : "skips a kernel pseudo file system:";
}

// Beside its chain a walk holds the listing of a directory or, once, the walk
// of the tree's own directories: a chain of the fewest levels, and a listing.
constexpr int descriptorsBesideTheChain = chainDescriptors(fewestOpenLevels) + 1;

// Finds the directories of the tree itself.
class TreeDirectories : public WalkVisitor
{
public:
    explicit TreeDirectories(QSet<DirectoryIdentity> &found)
        : m_found(found)
    {
    }

    void file(const WalkEntry &) override {}
    bool enter(const WalkEntry &, const struct stat &status) override
    {
        m_found.insert(DirectoryIdentity::of(status));
        return true;
    }

private:
    QSet<DirectoryIdentity> &m_found;
};

} // namespace

struct DirectoryWalk::Listed
{
    QByteArray name;
    // What QDir sorts by: the name as text in lower case.
    QString key;
    Kind kind;
    bool isLink;
    dev_t device;
};

DirectoryWalk::DirectoryWalk(const QString &start, const char *function, Links links, int chainsBeside,
                             int descriptorsBeside)
    : m_start(start.isEmpty() ? QStringLiteral(".") : start)
    , m_startText(QDir(start).absolutePath())
    , m_function(function)
    , m_links(links)
    , m_openLevels(openLevelsPerChain(1 + chainsBeside, descriptorsBeside + descriptorsBesideTheChain))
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

// Whether `fd`, on `device`, lies in a kernel pseudo file system other than
// the one the walk started in. A device is one file system: each is asked
// once.
bool DirectoryWalk::isForeignKernelTree(dev_t device, int fd) const
{
    if (device == m_startDevice)
        return false;
    const auto known = m_kernelDevices.constFind(device);
    if (known != m_kernelDevices.constEnd())
        return known.value();
    struct statfs fileSystem = {};
    const bool kernel = ::fstatfs(fd, &fileSystem) == 0 && isKernelPseudoFileSystem(fileSystem.f_type);
    m_kernelDevices.insert(device, kernel);
    return kernel;
}

// A kernel file reached through a link or a mount point may block its reader
// or never end ("/proc/self/pagemap" would be 256 GiB of reads). What is
// asked is what the name leads to, opened only as a place, never as a file.
bool DirectoryWalk::isForeignKernelFile(int directory, const Listed &listed) const
{
    if (listed.device == m_startDevice)
        return false;
    const auto known = m_kernelDevices.constFind(listed.device);
    if (known != m_kernelDevices.constEnd())
        return known.value();
    const Descriptor target(
        ::openat(directory, listed.name.constData(), O_PATH | O_CLOEXEC | (listed.isLink ? 0 : O_NOFOLLOW)));
    struct stat status = {};
    return target.get() >= 0 && ::fstat(target.get(), &status) == 0
           && isForeignKernelTree(status.st_dev, target.get());
}

bool DirectoryWalk::mayRead(int fd) const
{
    struct stat status = {};
    return ::fstat(fd, &status) == 0 && !isForeignKernelTree(status.st_dev, fd);
}

// A link met before the directory it leads to would otherwise give that
// directory its own name, and a link's target would be walked under the link.
const QSet<DirectoryIdentity> &DirectoryWalk::treeDirectories(int start)
{
    if (!m_treeDirectories) {
        m_treeDirectories = std::make_unique<QSet<DirectoryIdentity>>();
        const int again = ::openat(start, ".", O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (again >= 0) {
            DirectoryWalk tree(m_start, nullptr, Links::Keep);
            tree.m_openLevels = fewestOpenLevels;
            TreeDirectories found(*m_treeDirectories);
            tree.walk(again, found);
        }
    }
    return *m_treeDirectories;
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
    if (m_openLevels == 0) {
        ::close(start);
        warn("walks nothing, too few file descriptors left:", QByteArray());
        return;
    }
    walk(start, visitor);
}

void DirectoryWalk::walk(int start, WalkVisitor &visitor)
{
    DirectoryChain chain(start, m_openLevels);
    struct stat startStatus = {};
    ::fstat(start, &startStatus);
    m_startDevice = startStatus.st_dev;
    QSet<DirectoryIdentity> entered{chain.currentIdentity()};

    const auto list = [this](int directory, const QByteArray &path) {
        std::vector<Listed> entries;
        const int error = readNames(directory, [&](const char *name) {
            bool isLink = false;
            dev_t device = 0;
            const Kind kind = kindOf(directory, name, isLink, device);
            if (kind != Kind::Excluded)
                entries.push_back({name, QFile::decodeName(name).toLower(), kind, isLink, device});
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
        QByteArray name;
        bool isLink;
        bool belowLink;
    };
    QByteArray path;
    // Kept at the longest it has been, so that climbing back up never gives
    // memory back only to take it again on the way down.
    path.reserve(256);
    std::vector<Level> levels;
    levels.push_back({list(start, path), 0, QByteArray(), false, false});
    while (levels.size() > 1 || levels.back().next < levels.back().entries.size()) {
        Level &level = levels.back();
        if (level.next == level.entries.size()) {
            visitor.leave({-1, level.name, path, level.isLink});
            if (!chain.leave()) {
                warn("stops, the tree was moved while walked:", path);
                break;
            }
            path.chop(level.name.size() + (levels.size() > 2 ? 1 : 0));
            levels.pop_back();
            continue;
        }
        const Listed listed = level.entries[level.next++];
        const bool aboveLink = level.belowLink;
        const int parentLength = path.size();
        const int parent = chain.current();
        appendName(path, listed.name);
        if (listed.kind == Kind::File) {
            if (isForeignKernelFile(parent, listed))
                warn(kernelTreeReason(listed.isLink, aboveLink), path);
            else
                visitor.file({parent, listed.name, path, listed.isLink});
        } else if (listed.kind == Kind::Directory && !(listed.isLink && m_links == Links::Keep)) {
            struct stat status = {};
            if (chain.enter(listed.name, listed.isLink, status) < 0) {
                // A name that became a link since the listing is not entered:
                // it may lead anywhere.
                if (errno == ELOOP || errno == ENOTDIR || errno == ENOENT)
                    warn("skips a name that is no directory any more:", path);
                else
                    warnUnreadable(path, errno);
                path.truncate(parentLength);
                continue;
            }
            const DirectoryIdentity identity = DirectoryIdentity::of(status);
            const bool belowLink = aboveLink || listed.isLink;
            const bool walked =
                entered.contains(identity) || (belowLink && treeDirectories(chain.start()).contains(identity));
            const char *reason = walked ? (listed.isLink ? "skips a link to a directory already walked:"
                                                         : "skips a directory already walked:")
                                 : isForeignKernelTree(status.st_dev, chain.current())
                                     ? kernelTreeReason(listed.isLink, aboveLink)
                                     : nullptr;
            if (reason)
                warn(reason, path);
            if (!reason && visitor.enter({parent, listed.name, path, listed.isLink}, status)) {
                entered.insert(identity);
                levels.push_back({list(chain.current(), path), 0, listed.name, listed.isLink, belowLink});
                continue;
            }
            chain.leave();
        }
        path.truncate(parentLength);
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
        dev_t device = 0;
        found = kindOf(directory, name, isLink, device) != Kind::Excluded;
        return !found;
    });
    ::close(directory);
    if (error != 0) {
        logUnreadable(function, QDir(path).absolutePath(), error);
        return false;
    }
    return !found;
}
