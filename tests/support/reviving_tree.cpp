#include "reviving_tree.h"

#include "leftover_processes.h"

#include <QDeadlineTimer>

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

// How long the tree may take to start, and to end once swept: the bounds of
// a hang. Three trees at once beside two busy loops on every processor, just
// after the page cache was dropped, once took more than 20 s to start.
constexpr int treeLimitMs = 60000;

// Reads what comes on `fd` into `received` until `done` holds of it or the
// stream ends; false when the deadline came first.
template <typename Done>
bool readUntil(int fd, const QDeadlineTimer &deadline, QByteArray &received, Done done)
{
    while (!done(received)) {
        pollfd watched{fd, POLLIN, 0};
        const int ready = ::poll(&watched, 1, int(deadline.remainingTime()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return false;
        char chunk[256];
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return true;
        received.append(chunk, int(got));
    }
    return true;
}

} // namespace

RevivingTree::RevivingTree()
    : m_word(uniqueSleepSeconds())
{
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
    char program[] = HALVEX_REVIVING_TREE_PROBE;
    char *const argv[] = {program, m_word.data(), nullptr};
    if (::posix_spawn(&m_reaper, program, &actions, nullptr, argv, environ) != 0)
        m_reaper = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(ends[1]);
    m_output = ends[0];
    if (m_reaper <= 0)
        return;
    // "leader <pid>" from the probe, "ready" from the reviver, in either order.
    const auto said = [](const QByteArray &received) {
        return received.contains("ready\n") && received.contains("leader ")
            && received.indexOf('\n', received.indexOf("leader ")) > 0;
    };
    QByteArray received;
    if (!readUntil(m_output, QDeadlineTimer(treeLimitMs), received, said) || !said(received))
        return;
    const int from = received.indexOf("leader ") + 7;
    m_leader = pid_t(received.mid(from, received.indexOf('\n', from) - from).toInt());
    m_ready = m_leader > 0;
}

RevivingTree::~RevivingTree()
{
    killProcessesCarrying(m_word);
    if (m_reaper > 0) {
        while (::waitpid(m_reaper, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    if (m_output >= 0)
        ::close(m_output);
}

bool RevivingTree::isReady() const
{
    return m_ready;
}

pid_t RevivingTree::leader() const
{
    return m_leader;
}

bool RevivingTree::endsWhole()
{
    QByteArray rest;
    const bool ended = readUntil(m_output, QDeadlineTimer(treeLimitMs), rest,
                                 [](const QByteArray &) { return false; });
    return ended;
}

int RevivingTree::survivors() const
{
    QList<qint64> processes = processesCarrying(m_word);
    processes.removeAll(m_reaper);
    return processes.size();
}
