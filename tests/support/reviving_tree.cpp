#include "reviving_tree.h"

#include "leftover_processes.h"
#include "probe_run.h"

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
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    char program[] = HALVEX_REVIVING_TREE_PROBE;
    char *const argv[] = {program, m_word.data(), nullptr};
    if (::posix_spawn(&m_leader, program, &actions, &attributes, argv, environ) != 0)
        m_leader = -1;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    ::close(ends[1]);
    m_output = ends[0];
    if (m_leader <= 0)
        return;
    QByteArray said;
    m_ready = readUntil(m_output, QDeadlineTimer(probeLimitMs), said,
                        [](const QByteArray &received) { return received.contains("ready\n"); })
        && said.contains("ready\n");
}

RevivingTree::~RevivingTree()
{
    killProcessesCarrying(m_word);
    if (m_leader > 0) {
        ::kill(m_leader, SIGKILL);
        while (::waitpid(m_leader, nullptr, 0) < 0 && errno == EINTR) {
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
    const bool ended = readUntil(m_output, QDeadlineTimer(probeLimitMs), rest,
                                 [](const QByteArray &) { return false; });
    return ended;
}

int RevivingTree::survivors() const
{
    return processesCarrying(m_word).size();
}
