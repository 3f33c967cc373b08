// Frees the id of a process that a sweep holds, and gives it to a newcomer
// outside the tree, in the middle of the sweep: the sweep must not signal the
// newcomer. Run as the first process of a pid namespace of its own, where
// ns_last_pid chooses the next id, and so the newcomer's. It prints
// "untouched" when the newcomer came through the sweep unsignalled,
// "signalled" when it was stopped or killed, and "no reuse" when its id could
// not be forced.
//
// The sweeper, a child of this process, starts the tree: its child leads a
// session, and an orphan of that session has this process as its parent,
// the namespace's first. The sweeper runs under this process's trace: when it
// is about to send the sweep's first SIGKILL, after it stopped and held the
// orphan, the orphan is killed and reaped here, and the newcomer forked with
// its id. Nothing depends on how fast anything runs.
#include "descendant_kill.h"
#include "probe_process_state.h"

#include <cerrno>
#include <csignal>
#include <cstdio>

#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

[[noreturn]] void waitForEver()
{
    for (;;)
        ::pause();
}

// Starts the tree and sweeps it, under this process's trace; the orphan's id
// comes through `ids`.
[[noreturn]] void sweep(int ids)
{
    const pid_t child = ::fork();
    if (child == 0) {
        ::setsid();
        if (::fork() == 0) {
            const pid_t orphan = ::fork();
            if (orphan == 0)
                waitForEver();
            if (::write(ids, &orphan, sizeof orphan) != sizeof orphan)
                ::_exit(1);
            ::_exit(0);
        }
        waitForEver();
    }
    ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
    ::raise(SIGSTOP);
    killWithDescendants(&child, 1);
    ::_exit(0);
}

bool isTheFirstKill(pid_t sweeper)
{
    __ptrace_syscall_info info{};
    if (::ptrace(PTRACE_GET_SYSCALL_INFO, sweeper, sizeof info, &info) <= 0
        || info.op != PTRACE_SYSCALL_INFO_ENTRY)
        return false;
    const auto call = long(info.entry.nr);
    return (call == SYS_kill || call == SYS_pidfd_send_signal) && info.entry.args[1] == SIGKILL;
}

// Kills and reaps the orphan, and forks a newcomer with its id.
pid_t replace(pid_t orphan)
{
    ::kill(orphan, SIGKILL);
    while (::waitpid(orphan, nullptr, 0) < 0 && errno == EINTR) {
    }
    // A later start than the orphan's, by more than the clock's tick.
    ::usleep(50000);
    FILE *last = std::fopen("/proc/sys/kernel/ns_last_pid", "w");
    if (!last)
        return -1;
    std::fprintf(last, "%d", int(orphan) - 1);
    std::fclose(last);
    const pid_t newcomer = ::fork();
    if (newcomer == 0)
        waitForEver();
    return newcomer;
}

} // namespace

int main()
{
    int ids[2];
    if (::pipe(ids) != 0)
        return 1;
    const pid_t sweeper = ::fork();
    if (sweeper == 0)
        sweep(ids[1]);
    pid_t orphan = -1;
    if (sweeper < 0 || ::read(ids[0], &orphan, sizeof orphan) != sizeof orphan)
        return 1;
    // The orphan's parent has ended once the namespace's first process is its
    // parent; until then, it is not the orphan's to reap.
    long parent = 0;
    while (processState(orphan, &parent) != 0 && parent != ::getpid())
        ::usleep(1000);
    int status = 0;
    if (::waitpid(sweeper, &status, 0) != sweeper || !WIFSTOPPED(status))
        return 1;
    ::ptrace(PTRACE_SETOPTIONS, sweeper, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
    ::ptrace(PTRACE_SYSCALL, sweeper, nullptr, nullptr);
    pid_t newcomer = 0;
    for (;;) {
        if (::waitpid(sweeper, &status, __WALL) < 0) {
            if (errno == EINTR)
                continue;
            return 1;
        }
        if (WIFEXITED(status) || WIFSIGNALED(status))
            break;
        long passed = 0;
        if (WSTOPSIG(status) == (SIGTRAP | 0x80)) {
            if (newcomer == 0 && isTheFirstKill(sweeper))
                newcomer = replace(orphan);
        } else {
            passed = WSTOPSIG(status);
        }
        ::ptrace(PTRACE_SYSCALL, sweeper, nullptr, reinterpret_cast<void *>(passed));
    }
    if (newcomer != orphan) {
        std::puts("no reuse");
        return 0;
    }
    const char state = processState(newcomer);
    std::puts(state == 0 || state == 'Z' || state == 'T' ? "signalled" : "untouched");
    return 0;
}
