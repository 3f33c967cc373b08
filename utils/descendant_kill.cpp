#include "descendant_kill.h"

#include <cerrno>
#include <cstddef>
#include <csignal>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

// How many processes one sweep holds stopped. A process found past that is
// killed at once; what it starts meanwhile may then escape.
constexpr int sweepCapacity = 2048;

// How many rounds one sweep makes at most, each of which stops again what was
// continued and then walks /proc. A tree that continues itself is held after
// two or three; something outside it that keeps continuing its processes (a
// tracer) would keep the sweep going for ever, and a signal handler must end:
// past this, what is held is killed as it is.
constexpr int sweepRounds = 64;

// The decimal number at text[at], moving `at` past it; -1 without a digit or
// past the range of a process id.
long decimal(const char *text, long size, long &at)
{
    long value = -1;
    while (at < size && text[at] >= '0' && text[at] <= '9') {
        value = (value < 0 ? 0 : value * 10) + (text[at] - '0');
        if (value > 0x7fffffff)
            return -1;
        ++at;
    }
    return value;
}

// What ties a process to others, as /proc/<pid>/stat gives it.
struct ProcessTies
{
    long parent = -1;
    long session = -1;
    bool dead = false; // a zombie, which starts nothing and cannot be stopped
};

// Opens `file` of the /proc entry `name` (a process id); -1 when it cannot.
int openEntryFile(int proc, const char *name, const char *file)
{
    char path[40];
    int length = 0;
    for (; name[length] != '\0'; ++length) {
        if (length >= 20)
            return -1;
        path[length] = name[length];
    }
    path[length++] = '/';
    for (; *file != '\0'; ++file)
        path[length++] = *file;
    path[length] = '\0';
    return ::openat(proc, path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
}

// Reads the ties of the process of the /proc entry `name` (a process id).
bool readTies(int proc, const char *name, ProcessTies &ties)
{
    const int fd = openEntryFile(proc, name, "stat");
    if (fd < 0)
        return false;
    char text[512];
    ssize_t got;
    do
        got = ::read(fd, text, sizeof text);
    while (got < 0 && errno == EINTR);
    ::close(fd);
    // "pid (name) state parent group session ...": the name may hold any
    // byte, ")" and blanks among them, but nothing after it holds a ")".
    long at = long(got) - 1;
    while (at >= 0 && text[at] != ')')
        --at;
    if (at < 0 || at + 4 >= got || text[at + 1] != ' ' || text[at + 3] != ' ')
        return false;
    const char state = text[at + 2];
    ties.dead = state == 'Z' || state == 'X' || state == 'x';
    at += 4;
    long group = -1; // always within the session, which decides
    long *const fields[] = {&ties.parent, &group, &ties.session};
    for (long *field : fields) {
        *field = decimal(text, got, at);
        if (*field < 0 || at >= got || text[at++] != ' ')
            return false;
    }
    return true;
}

// The number that a hexadecimal text begins with.
unsigned long long hexadecimal(const char *text, int size)
{
    unsigned long long value = 0;
    for (int at = 0; at < size; ++at) {
        const char c = text[at];
        const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (digit < 0)
            break;
        value = value << 4 | unsigned(digit);
    }
    return value;
}

// What /proc/<pid>/status says of a process's stop: its state letter, and
// whether a SIGSTOP is pending, for the process or for its first thread.
struct StopState
{
    char state = 0;
    bool stopPending = false;

    void read(const char *line, int size)
    {
        const auto startsWith = [line, size](const char *head, int headSize) {
            if (size < headSize)
                return false;
            for (int at = 0; at < headSize; ++at)
                if (line[at] != head[at])
                    return false;
            return true;
        };
        if (startsWith("State:\t", 7) && size > 7)
            state = line[7];
        else if (startsWith("SigPnd:\t", 8) || startsWith("ShdPnd:\t", 8))
            stopPending = stopPending
                || (hexadecimal(line + 8, size - 8) >> (SIGSTOP - 1) & 1) != 0;
    }
};

// Whether the process `pid`, stopped by the sweep, may run again before it is
// killed: something continued it (SIGCONT), or its stop has not landed yet.
// Stopped (T, or t under a tracer) or dead it may not, nor while it waits
// uninterruptibly with the stop pending, which it meets before it runs again
// (as a parent does for a vfork child that the sweep holds, for as long as
// that child is held). A process whose status cannot be read has gone.
bool mayRunAgain(int proc, pid_t pid)
{
    char digits[16];
    char *name = digits + sizeof digits - 1;
    *name = '\0';
    for (unsigned value = unsigned(pid); value > 0 || *name == '\0'; value /= 10)
        *--name = char('0' + value % 10);
    const int fd = openEntryFile(proc, name, "status");
    if (fd < 0)
        return false;
    // Line by line: a long line (the supplementary groups) may come first.
    StopState stop;
    char chunk[512];
    char line[32];
    int lineSize = 0;
    for (;;) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        for (ssize_t at = 0; at < got; ++at) {
            if (chunk[at] == '\n') {
                stop.read(line, lineSize);
                lineSize = 0;
            } else if (lineSize < int(sizeof line)) {
                line[lineSize++] = chunk[at];
            }
        }
    }
    ::close(fd);
    switch (stop.state) {
    case 0:
    case 'T':
    case 't':
    case 'Z':
    case 'X':
    case 'x':
        return false;
    case 'D':
        return !stop.stopPending;
    default:
        return true;
    }
}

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
            if (m_stopped[i] == pid)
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
    // Stops the process and holds it; false when no room is left, and the
    // process is then killed at once.
    bool take(pid_t pid)
    {
        if (m_count == sweepCapacity) {
            ::kill(pid, SIGKILL);
            return false;
        }
        ::kill(pid, SIGSTOP);
        m_stopped[m_count++] = pid;
        return true;
    }
    // Stops again every held process that may run again: a process of the
    // tree may continue the others, which then start more. True when there
    // was one, whose new children the next walk must look for.
    bool stopAgainWhatMayRun(int proc) const
    {
        bool found = false;
        for (int i = 0; i < m_count; ++i) {
            if (mayRunAgain(proc, m_stopped[i])) {
                ::kill(m_stopped[i], SIGSTOP);
                found = true;
            }
        }
        return found;
    }
    void killAll() const
    {
        for (int i = 0; i < m_count; ++i)
            ::kill(m_stopped[i], SIGKILL);
        for (int i = 0; i < m_childCount; ++i)
            ::kill(-m_children[i], SIGKILL);
    }

private:
    const pid_t *m_children;
    int m_childCount;
    pid_t m_stopped[sweepCapacity];
    int m_count = 0;
};

// One walk of /proc: takes every process not yet held that a held one
// started, or that runs in a child's session. True when it took
// one, whose own children the next walk must look for.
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
            ProcessTies ties;
            if (pid <= 0 || entry->d_name[end] != '\0' || pid == self || sweep.holds(pid)
                || !readTies(proc, entry->d_name, ties) || ties.dead)
                continue;
            if (sweep.holds(ties.parent) || sweep.ledByAChild(ties.session))
                took = sweep.take(pid_t(pid)) || took;
        }
    }
}

} // namespace

void killWithDescendants(const pid_t *children, int count)
{
    Sweep sweep(children, count);
    for (int i = 0; i < count; ++i)
        sweep.take(children[i]);
    const int proc = ::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (proc >= 0) {
        const pid_t self = ::getpid();
        // Done once every held process stayed stopped and the walk after
        // that found nothing new: nothing of the tree runs any more.
        for (int round = 0; round < sweepRounds; ++round) {
            const bool stoppedAgain = sweep.stopAgainWhatMayRun(proc);
            if (!takeTiedProcesses(proc, sweep, self) && !stoppedAgain)
                break;
        }
        ::close(proc);
    }
    sweep.killAll();
}
