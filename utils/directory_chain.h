#pragma once

#include <QByteArray>
#include <QHash>

#include <sys/stat.h>

#include <deque>

// A directory as the kernel knows it, whatever path leads to it.
struct DirectoryIdentity
{
    dev_t device = 0;
    ino_t inode = 0;

    static DirectoryIdentity of(const struct stat &status) { return {status.st_dev, status.st_ino}; }
    bool operator==(const DirectoryIdentity &other) const
    {
        return device == other.device && inode == other.inode;
    }
};

inline uint qHash(const DirectoryIdentity &identity, uint seed = 0)
{
    return qHash(quint64(identity.device), seed) ^ qHash(quint64(identity.inode), seed);
}

// The directories from a start down to the current one, each opened relative
// to the one above it, so that no path is resolved again on the way down and
// none grows beyond what the kernel takes. However deep it goes, no more than
// `openLevels` of them are held open, the start among them, and two more
// beside them while it enters or climbs back. One closed on the way down is
// opened again on the way up, through ".." of the one below it, or, when that
// one was entered through a link, along the names from the start, in as few
// calls as the kernel takes them, with the levels above it that only names
// lead back to; and only when it is still the directory that was entered.
class DirectoryChain
{
public:
    // Takes `start`, an open directory; `openLevels` is at least 2.
    DirectoryChain(int start, std::size_t openLevels);
    ~DirectoryChain();
    DirectoryChain(const DirectoryChain &) = delete;
    DirectoryChain &operator=(const DirectoryChain &) = delete;

    // The directory the chain stands in, and the one it started in.
    int current() const { return m_levels.back().fd; }
    int start() const { return m_levels.front().fd; }
    DirectoryIdentity currentIdentity() const { return m_levels.back().identity; }

    // Opens the directory `name` of the current one, never waiting on what
    // stands there; a link is followed only when `followLink`. On success it
    // becomes the current one, its status in `status`; -1 with errno set
    // otherwise.
    int enter(const QByteArray &name, bool followLink, struct stat &status);

    // Back to the directory above. False when that one can no longer be
    // reached as the directory entered (the tree was moved meanwhile); the
    // chain is then of no further use.
    bool leave();

private:
    struct Level
    {
        int fd;
        QByteArray name;
        bool throughLink;
        DirectoryIdentity identity;
    };

    void closeOldest();
    bool reopen(std::size_t level);
    void closeWindow(std::size_t first, std::size_t end);

    std::deque<Level> m_levels;
    const std::size_t m_openLevels;
    // The levels from 1 up to here are closed; the start always stays open.
    std::size_t m_firstOpen = 1;
};
