#include "directory_chain.h"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace {

// The kernel follows at most 40 links in one call, those a link's own text
// leads through included: a run of names holds a few, and one that still
// meets too many is taken a name at a time.
constexpr int linksPerRun = 8;

// Opens a directory relative to `at` without waiting on what stands at the
// name, following a link at its last name only when `followLink`.
int openDirectoryAt(int at, const char *name, bool followLink)
{
    return ::openat(
        at, name, O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (followLink ? 0 : O_NOFOLLOW));
}

bool isDirectory(int fd, const DirectoryIdentity &identity)
{
    struct stat status = {};
    return ::fstat(fd, &status) == 0 && DirectoryIdentity::of(status) == identity;
}

} // namespace

DirectoryChain::DirectoryChain(int start, std::size_t openLevels)
    : m_openLevels(openLevels < 2 ? 2 : openLevels)
{
    struct stat status = {};
    ::fstat(start, &status);
    m_levels.push_back({start, QByteArray(), false, DirectoryIdentity::of(status)});
}

DirectoryChain::~DirectoryChain()
{
    for (const Level &level : m_levels) {
        if (level.fd >= 0)
            ::close(level.fd);
    }
}

int DirectoryChain::enter(const QByteArray &name, bool followLink, struct stat &status)
{
    const int fd = openDirectoryAt(current(), name.constData(), followLink);
    if (fd < 0)
        return -1;
    if (::fstat(fd, &status) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    m_levels.push_back({fd, name, followLink, DirectoryIdentity::of(status)});
    while (m_levels.size() - m_firstOpen + 1 > m_openLevels)
        closeOldest();
    return fd;
}

void DirectoryChain::closeOldest()
{
    ::close(m_levels[m_firstOpen].fd);
    m_levels[m_firstOpen++].fd = -1;
}

bool DirectoryChain::leave()
{
    const std::size_t above = m_levels.size() - 2;
    if (m_levels[above].fd < 0) {
        if (m_levels.back().throughLink) {
            // ".." of a link's target is its own parent, not the directory
            // the link stands in: the names from the start lead back.
            reopen(above);
        } else {
            const int fd = openDirectoryAt(current(), "..", false);
            if (fd >= 0 && !isDirectory(fd, m_levels[above].identity)) {
                ::close(fd);
            } else if (fd >= 0) {
                m_levels[above].fd = fd;
                m_firstOpen = above;
            }
        }
    }
    ::close(m_levels.back().fd);
    m_levels.pop_back();
    return current() >= 0;
}

// The level is opened again, and with it those above it that could not be
// climbed back to through "..", as many as half the levels held open: each
// below a level entered through a link. The levels between them and the start
// are passed through by name, each run of names in one call; a run that
// meets too many links is halved, and so are the runs after it.
bool DirectoryChain::reopen(std::size_t level)
{
    std::size_t first = level;
    while (first > 1 && level - first + 1 < m_openLevels / 2 && m_levels[first].throughLink)
        --first;
    int at = start();
    std::size_t index = 1;
    std::size_t namesAtMost = first - 1;
    while (index <= level) {
        QByteArray run;
        int links = 0;
        std::size_t end = index;
        // Each level of the window is opened on its own and kept.
        const std::size_t last = index < first ? first - 1 : index;
        while (end <= last && end - index < std::max<std::size_t>(namesAtMost, 1) && links < linksPerRun
               && (run.isEmpty() || run.size() + 1 + m_levels[end].name.size() < PATH_MAX)) {
            run += (run.isEmpty() ? QByteArray() : QByteArrayLiteral("/")) + m_levels[end].name;
            links += m_levels[end].throughLink ? 1 : 0;
            ++end;
        }
        const int fd = openDirectoryAt(at, run.constData(), m_levels[end - 1].throughLink);
        if (fd < 0 && errno == ELOOP && end - index > 1) {
            namesAtMost = (end - index) / 2;
            continue;
        }
        if (at != start() && index <= first)
            ::close(at);
        if (fd < 0 || !isDirectory(fd, m_levels[end - 1].identity)) {
            if (fd >= 0)
                ::close(fd);
            closeWindow(first, index);
            return false;
        }
        if (end - 1 >= first)
            m_levels[end - 1].fd = fd;
        at = fd;
        index = end;
    }
    m_firstOpen = first;
    return true;
}

void DirectoryChain::closeWindow(std::size_t first, std::size_t end)
{
    for (std::size_t index = first; index < end; ++index) {
        ::close(m_levels[index].fd);
        m_levels[index].fd = -1;
    }
}
