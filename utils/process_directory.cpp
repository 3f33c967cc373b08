#include "process_directory.h"

#include "descriptor.h"

#include <cerrno>
#include <csignal>

#include <dirent.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// Reads what fits of the file `path` below `directory`; -1 when it cannot.
ssize_t readBelow(int directory, const char *path, char *text, size_t size)
{
    const Descriptor fd(openBelow(directory, path, 0));
    if (fd.get() < 0)
        return -1;
    ssize_t got;
    do
        got = ::read(fd.get(), text, size);
    while (got < 0 && errno == EINTR);
    return got;
}

// "task/<tid>/<file>", a file of one thread of a /proc process directory.
class TaskFile
{
public:
    TaskFile(const char *tid, const char *file)
    {
        append("task/");
        append(tid);
        append("/");
        append(file);
    }
    const char *path() const { return m_path; }

private:
    void append(const char *text)
    {
        while (*text != '\0' && m_length + 1 < int(sizeof m_path))
            m_path[m_length++] = *text++;
        m_path[m_length] = '\0';
    }
    char m_path[64] = {};
    int m_length = 0;
};

// Calls `visit(tid)` for every thread of the process of the /proc directory
// `process` until it returns true; whether one did.
template <typename Visit>
bool anyThread(int process, Visit visit)
{
    const Descriptor tasks(openBelow(process, "task", O_DIRECTORY));
    if (tasks.get() < 0)
        return false;
    alignas(dirent64) char entries[2048];
    for (;;) {
        const ssize_t got = ::getdents64(tasks.get(), entries, sizeof entries);
        if (got <= 0)
            return false;
        for (ssize_t at = 0; at < got;) {
            const auto *entry = reinterpret_cast<const dirent64 *>(entries + at);
            at += entry->d_reclen;
            if (entry->d_name[0] >= '0' && entry->d_name[0] <= '9' && visit(entry->d_name))
                return true;
        }
    }
}

bool isDeadState(char state)
{
    return state == 'Z' || state == 'X' || state == 'x';
}

// The state letter of a /proc stat text, and where the fields after it begin:
// "pid (name) state ...", whose name may hold any byte, ")" and blanks among
// them, while nothing after it holds a ")". 0 when the text is not one.
char stateOfStat(const char *text, ssize_t got, long &fieldsAt)
{
    long at = long(got) - 1;
    while (at >= 0 && text[at] != ')')
        --at;
    if (at < 0 || at + 4 >= got || text[at + 1] != ' ' || text[at + 3] != ' ')
        return 0;
    fieldsAt = at + 4;
    return text[at + 2];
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

// What /proc/<pid>/task/<tid>/status says of a thread's stop: its state
// letter, and whether a SIGSTOP is pending, for the process or the thread.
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

    // Stopped (T, or t under a tracer) or dead it may not, nor while it waits
    // uninterruptibly with the stop pending, which it meets before it runs
    // again (as a parent does for a vfork child that the sweep holds, for as
    // long as that child is held). A thread whose status cannot be read has
    // gone.
    bool mayRunAgain() const
    {
        if (state == 0 || state == 'T' || state == 't' || isDeadState(state))
            return false;
        return state != 'D' || !stopPending;
    }
};

// Reads the status of one thread, line by line: a long line (the
// supplementary groups) may come first.
StopState readStopState(int process, const char *tid)
{
    StopState stop;
    const Descriptor fd(openBelow(process, TaskFile(tid, "status").path(), 0));
    if (fd.get() < 0)
        return stop;
    char chunk[512];
    char line[32];
    int lineSize = 0;
    for (;;) {
        const ssize_t got = ::read(fd.get(), chunk, sizeof chunk);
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
    return stop;
}

} // namespace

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

int openBelow(int directory, const char *path, int flags)
{
    int fd;
    do
        fd = ::openat(directory, path, flags | O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    while (fd < 0 && errno == EINTR);
    return fd;
}

bool readStat(int process, ProcessStat &stat)
{
    // Up to the start time, field 22, of which no field is longer than 20
    // digits but the name, at most 64 bytes.
    char text[1024];
    const ssize_t got = readBelow(process, "stat", text, sizeof text);
    long at = 0;
    stat.state = got > 0 ? stateOfStat(text, got, at) : 0;
    if (stat.state == 0)
        return false;
    long group = -1; // always within the session, which decides
    long *const ties[] = {&stat.parent, &group, &stat.session};
    for (long *tie : ties) {
        *tie = decimal(text, got, at);
        if (*tie < 0 || at >= got || text[at++] != ' ')
            return false;
    }
    // Fields 7 to 21 may be negative; only their ends count.
    for (int field = 7; field < 22; ++field) {
        while (at < got && text[at] != ' ')
            ++at;
        if (at++ >= got)
            return false;
    }
    if (at >= got || text[at] < '0' || text[at] > '9')
        return false;
    for (; at < got && text[at] >= '0' && text[at] <= '9'; ++at)
        stat.started = stat.started * 10 + unsigned(text[at] - '0');
    return true;
}

// Whether the process may still run: its first thread, which /proc shows for
// the process, may have ended while others go on (it shows a zombie then).
bool hasLivingThread(int process, const ProcessStat &stat)
{
    if (!isDeadState(stat.state))
        return true;
    return anyThread(process, [process](const char *tid) {
        char text[1024];
        long at = 0;
        const ssize_t got = readBelow(process, TaskFile(tid, "stat").path(), text, sizeof text);
        const char state = got > 0 ? stateOfStat(text, got, at) : 0;
        return state != 0 && !isDeadState(state);
    });
}

// Sends `signal` to the process of the /proc directory `process`, which
// names that very process and never one that took its id since; kernels
// before 5.1 can only be given the id.
void signalProcess(int process, pid_t pid, int signal)
{
    if (::syscall(SYS_pidfd_send_signal, process, signal, nullptr, 0) != 0 && errno == ENOSYS)
        ::kill(pid, signal);
}

bool mayRunAgain(int process)
{
    return anyThread(process, [process](const char *tid) {
        return readStopState(process, tid).mayRunAgain();
    });
}
