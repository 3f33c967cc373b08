#include "descendant_kill.h"

#include "descriptor.h"
#include "process_directory.h"

#include <csignal>
#include <cstddef>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

// How many processes one sweep holds stopped. A process found past that is
// killed at once, and the children it had already started are not looked
// for: they live on.
constexpr int sweepCapacity = 2048;

// How many rounds one sweep makes at most, each of which stops again what was
// continued and then walks /proc. A tree that continues itself is held after
// two or three; something outside it that keeps continuing its processes (a
// tracer) would keep the sweep going for ever, and a signal handler must end:
// past this, what is held is killed as it is.
constexpr int sweepRounds = 64;

// A process the sweep holds, by its id and its start.
struct HeldProcess
{
    pid_t pid;
    unsigned long long started;
};

// The /proc directory of a held process, open only while it is still that
// process: an id freed by its end may pass to another.
class HeldDirectory
{
public:
    HeldDirectory(int proc, const HeldProcess &held)
        : m_fd(openBelow(proc, IdText(held.pid).text(), O_DIRECTORY))
        , m_pid(held.pid)
    {
        ProcessStat stat;
        m_same = m_fd.get() >= 0 && readStat(m_fd.get(), stat) && stat.started == held.started;
    }
    bool isHeldProcess() const { return m_same; }
    int get() const { return m_fd.get(); }
    void signal(int signal) const
    {
        if (m_same)
            signalProcess(m_fd.get(), m_pid, signal);
    }

private:
    Descriptor m_fd;
    pid_t m_pid;
    bool m_same = false;
};

// The processes found so far, each stopped as it was found, and the children
// whose sessions and groups are swept.
class Sweep
{
public:
    Sweep(const pid_t *children, int count)
        : m_children(children)
        , m_childCount(count)
    {
    }

    bool holds(long pid) const
    {
        for (int i = 0; i < m_count; ++i)
            if (m_held[i].pid == pid)
                return true;
        return false;
    }
    // Whether a process of this session belongs to one of the children: each
    // leads a session of its own, and every group it or its descendants make
    // stays in it.
    bool ledByAChild(long id) const
    {
        for (int i = 0; i < m_childCount; ++i)
            if (m_children[i] == id)
                return true;
        return false;
    }
    // Stops the process of the /proc directory `process` and holds it; false
    // when no room is left, and the process is then killed at once.
    bool take(int process, pid_t pid, const ProcessStat &stat)
    {
        if (m_count == sweepCapacity) {
            signalProcess(process, pid, SIGKILL);
            return false;
        }
        signalProcess(process, pid, SIGSTOP);
        m_held[m_count++] = {pid, stat.started};
        return true;
    }
    // Stops again every held process that may run again: a process of the
    // tree may continue the others, which then start more. True when there
    // was one, whose new children the next walk must look for.
    bool stopAgainWhatMayRun(int proc) const
    {
        bool found = false;
        for (int i = 0; i < m_count; ++i) {
            const HeldDirectory process(proc, m_held[i]);
            if (process.isHeldProcess() && mayRunAgain(process.get())) {
                process.signal(SIGSTOP);
                found = true;
            }
        }
        return found;
    }
    // A child that is still the held one, killed but not yet reaped, keeps
    // its id, which names its group, from passing to another process.
    void killAll(int proc) const
    {
        for (int i = 0; i < m_count; ++i)
            HeldDirectory(proc, m_held[i]).signal(SIGKILL);
        for (int i = 0; i < m_count; ++i) {
            if (ledByAChild(m_held[i].pid) && HeldDirectory(proc, m_held[i]).isHeldProcess())
                ::kill(-m_held[i].pid, SIGKILL);
        }
    }

private:
    const pid_t *m_children;
    int m_childCount;
    HeldProcess m_held[sweepCapacity];
    int m_count = 0;
};

// Takes the process of the /proc entry `name` when a held one started it,
// or it runs in a child's session, unless it has ended; `always` takes it
// in any case, ended or not. True when it took one.
bool takeIfTied(int proc, Sweep &sweep, const char *name, pid_t pid, bool always)
{
    const Descriptor process(openBelow(proc, name, O_DIRECTORY));
    ProcessStat stat;
    if (process.get() < 0 || !readStat(process.get(), stat))
        return false;
    if (!always && !sweep.holds(stat.parent) && !sweep.ledByAChild(stat.session))
        return false;
    return (always || hasLivingThread(process.get(), stat)) && sweep.take(process.get(), pid, stat);
}

// One walk of /proc: takes every process not yet held that a held one
// started, or that runs in a child's session. True when it took one, whose
// own children the next walk must look for.
bool takeTiedProcesses(int proc, Sweep &sweep, pid_t self)
{
    if (::lseek(proc, 0, SEEK_SET) != 0)
        return false;
    bool took = false;
    alignas(dirent64) char entries[4096];
    for (;;) {
        const ssize_t got = ::getdents64(proc, entries, sizeof entries);
        if (got <= 0)
            return took;
        for (ssize_t at = 0; at < got;) {
            const auto *entry = reinterpret_cast<const dirent64 *>(entries + at);
            at += entry->d_reclen;
            long end = 0;
            const long pid = decimal(entry->d_name, entry->d_reclen - offsetof(dirent64, d_name), end);
            if (pid <= 0 || entry->d_name[end] != '\0' || pid == self || sweep.holds(pid))
                continue;
            took = takeIfTied(proc, sweep, entry->d_name, pid_t(pid), false) || took;
        }
    }
}

} // namespace

void killWithDescendants(const pid_t *children, int count)
{
    Sweep sweep(children, count);
    const int proc = openBelow(AT_FDCWD, "/proc", O_DIRECTORY);
    if (proc < 0) {
        for (int i = 0; i < count; ++i)
            ::kill(-children[i], SIGKILL);
        return;
    }
    for (int i = 0; i < count; ++i)
        takeIfTied(proc, sweep, IdText(children[i]).text(), children[i], true);
    const pid_t self = ::getpid();
    // Done once every held process stayed stopped and the walk after that
    // found nothing new: nothing of the tree runs any more.
    for (int round = 0; round < sweepRounds; ++round) {
        const bool stoppedAgain = sweep.stopAgainWhatMayRun(proc);
        if (!takeTiedProcesses(proc, sweep, self) && !stoppedAgain)
            break;
    }
    sweep.killAll(proc);
    ::close(proc);
}
