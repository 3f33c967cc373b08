#include "directory_chain.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace {

// Far below the process's limit of descriptors, so that a walk and a copy
// beside it leave room for everything else the program holds open.
constexpr std::size_t openLevelLimit = 48;

// Opens a directory relative to `at` without waiting on what stands at the
// name, following a link only when `followLink`.
int openDirectoryAt(int at, const char *name, bool followLink)
{
    return ::openat(
        at, name, O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (followLink ? 0 : O_NOFOLLOW));
}

} // namespace

DirectoryChain::DirectoryChain(int start)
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
    while (m_levels.size() - m_firstOpen + 1 > openLevelLimit)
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
    bool reached = true;
    if (m_levels[above].fd < 0) {
        if (m_levels.back().throughLink) {
            // ".." of a link's target is its own parent, not the directory
            // the link stands in: the names from the start lead back.
            reached = reopen(above);
        } else {
            const int fd = openDirectoryAt(current(), "..", false);
            struct stat status = {};
            reached = fd >= 0 && ::fstat(fd, &status) == 0
                      && DirectoryIdentity::of(status) == m_levels[above].identity;
            if (reached) {
                m_levels[above].fd = fd;
                m_firstOpen = above;
            } else if (fd >= 0) {
                ::close(fd);
            }
        }
    }
    ::close(m_levels.back().fd);
    m_levels.pop_back();
    return reached;
}

bool DirectoryChain::reopen(std::size_t level)
{
    for (std::size_t index = 1; index <= level; ++index) {
        Level &step = m_levels[index];
        if (step.fd >= 0)
            continue;
        const int fd = openDirectoryAt(m_levels[index - 1].fd, step.name.constData(), step.throughLink);
        struct stat status = {};
        if (fd < 0 || ::fstat(fd, &status) != 0 || !(DirectoryIdentity::of(status) == step.identity)) {
            if (fd >= 0)
                ::close(fd);
            return false;
        }
        step.fd = fd;
    }
    // Everything from the start down is open now; those nearest the start
    // are closed again, as on the way down.
    m_firstOpen = 1;
    while (level - m_firstOpen + 2 > openLevelLimit)
        closeOldest();
    return true;
}
