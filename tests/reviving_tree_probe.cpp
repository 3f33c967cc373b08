// A process tree that works against a sweep which stops it before killing
// it. Its first argument is a word that only this tree carries, so that every
// process of it can be found (they are all copies of this program).
//
// This program forks the tree's leader into a session of its own, prints
// "leader <pid>", and then reaps everything of the tree that ends, its own
// orphans included (it is their subreaper), until nothing is left; then it
// ends. In the tree:
//
// - fillers: children of the leader that only wait, found by a sweep before
//   the forker (so that a sweep killing what it holds in the order found
//   kills the forker late) and between the forker and the reviver;
// - the forker: once a stop was sent to it, forks helpers without end, each
//   of which moves to a session of its own and waits;
// - the reviver: continues the forker and the leader whenever it sees either
//   stopped.
//
// The reviver alone would continue the forker only when the scheduler gives
// it the short time between the sweep's stop of the forker and its own. So
// the forker also continues itself, through the kernel: two timers of its own
// send it SIGCONT, which continues a stopped process without any process
// having to run. It deletes them once it has seen the stop, before it forks,
// so that a sweep that stops it again holds it; a sweep that does not leaves
// it forking after its last look for the forker's children.
//
// The leader forks the rest only once the forker is armed, and the reviver
// prints "ready" once everything is in place. Every process holds standard
// output, so whoever reads it sees its end only once the whole tree is gone
// and reaped.
#include "probe_process_state.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <initializer_list>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/signalfd.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int fillersBeforeTheForker = 512;
constexpr int fillersBeforeTheReviver = 64;

// The period of each of the forker's timers. They run half a period apart:
// a stop that finds the SIGCONT of one still pending discards it, and that
// timer then stops for good (a periodic timer is set again only once its
// signal was taken), so the other is the one that continues the forker.
constexpr long timerPeriodNs = 1000000;

[[noreturn]] void waitForEver()
{
    for (;;)
        ::pause();
}

// Fillers share the leader's memory, each on a stack of its own here, so that
// none copies an address space to start or tears one down to end. Killed one
// after another before the forker, fillers with memory of their own keep every
// processor busy ending, and the forker forks nothing meanwhile.
constexpr int fillerStackSize = 16384;
alignas(64) char fillerStacks[fillersBeforeTheForker + fillersBeforeTheReviver][fillerStackSize];

int fill(void *)
{
    waitForEver();
}

void forkFillers(int count)
{
    static int started = 0;
    for (int i = 0; i < count; ++i, ++started)
        ::clone(fill, fillerStacks[started] + fillerStackSize, CLONE_VM | SIGCHLD, nullptr);
}

int hexadecimalDigit(char c)
{
    return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// The signals pending in the forker's first thread, as its status in /proc
// gives them; false when it does not.
bool readPendingSignals(unsigned long long &pending)
{
    const int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // Line by line: the supplementary groups may make a long line before it.
    static const char head[] = "SigPnd:\t";
    int matched = 0; // characters of the head that begin this line; -1 when it does not
    bool found = false;
    pending = 0;
    char chunk[512];
    ssize_t got;
    while ((got = ::read(fd, chunk, sizeof chunk)) > 0 || (got < 0 && errno == EINTR)) {
        for (ssize_t at = 0; at < got; ++at) {
            const char c = chunk[at];
            if (c == '\n') {
                matched = 0;
            } else if (matched < 0) {
                continue;
            } else if (head[matched] != '\0') {
                matched = c == head[matched] ? matched + 1 : -1;
            } else if (hexadecimalDigit(c) >= 0) {
                pending = pending << 4 | unsigned(hexadecimalDigit(c));
                found = true;
            } else {
                matched = -1;
            }
        }
    }
    ::close(fd);
    return found;
}

// The forker's first thread keeps a SIGCONT pending, blocked and taken by no
// one, and a stop sent to a process discards every SIGCONT pending in it: the
// token's absence tells of the sweep's stop, whether that took hold or a
// SIGCONT cancelled it first.
constexpr unsigned long long token = 1ULL << (SIGCONT - 1);

struct Forker
{
    timer_t timers[2];
    int signals; // the SIGCONTs pending for the second thread or for the process
    int armed; // written to once the second thread waits for the stop
};

bool armTimers(timer_t (&timers)[2])
{
    sigevent event{};
    event.sigev_notify = SIGEV_SIGNAL;
    event.sigev_signo = SIGCONT;
    for (int i = 0; i < 2; ++i) {
        itimerspec when{};
        when.it_interval.tv_nsec = timerPeriodNs;
        when.it_value.tv_nsec = timerPeriodNs / 2 * (i + 1);
        if (::timer_create(CLOCK_MONOTONIC, &event, &timers[i]) != 0
            || ::timer_settime(timers[i], 0, &when, nullptr) != 0)
            return false;
    }
    return true;
}

// The forker's second thread. Every signal is blocked here, so a timer's
// SIGCONT stays pending until this thread takes it, and a periodic timer is
// set again only once its signal was taken. Taken only while no stop was
// sent, the timers continue the forker once or twice after the sweep's stop
// at most, however late this thread runs, and are deleted before the first
// fork: a sweep that stops the forker again holds it.
void *forkOnceStopped(void *argument)
{
    const Forker &forker = *static_cast<const Forker *>(argument);
    // A token that cannot be seen would have the forker fork at once, or never.
    unsigned long long pending;
    if (!readPendingSignals(pending) || (pending & token) == 0 || ::write(forker.armed, "", 1) != 1)
        ::_exit(1);
    ::close(forker.armed);
    for (;;) {
        pollfd waiting{forker.signals, POLLIN, 0};
        ::poll(&waiting, 1, -1);
        if (readPendingSignals(pending) && (pending & token) == 0)
            break;
        signalfd_siginfo taken;
        while (::read(forker.signals, &taken, sizeof taken) > 0) {
        }
    }
    for (const timer_t timer : forker.timers)
        ::timer_delete(timer);
    for (;;) {
        if (::fork() == 0) {
            ::setsid();
            waitForEver();
        }
    }
}

[[noreturn]] void beTheForker(int armed)
{
    sigset_t signals;
    sigfillset(&signals);
    ::sigprocmask(SIG_BLOCK, &signals, nullptr);
    // Pending in this thread alone, which the second thread's signalfd does
    // not see, until a stop discards it.
    ::raise(SIGCONT);
    static Forker forker;
    forker.armed = armed;
    sigemptyset(&signals);
    sigaddset(&signals, SIGCONT);
    forker.signals = ::signalfd(-1, &signals, SFD_NONBLOCK | SFD_CLOEXEC);
    pthread_t thread;
    if (forker.signals < 0 || !armTimers(forker.timers)
        || ::pthread_create(&thread, nullptr, forkOnceStopped, &forker) != 0)
        ::_exit(1);
    waitForEver();
}

[[noreturn]] void revive(pid_t leader, pid_t forker)
{
    static const char ready[] = "ready\n";
    if (::write(STDOUT_FILENO, ready, sizeof ready - 1) != sizeof ready - 1)
        ::_exit(1);
    for (;;) {
        for (const pid_t stopped : {forker, leader})
            if (const char state = processState(stopped); state == 'T' || state == 't')
                ::kill(stopped, SIGCONT);
    }
}

[[noreturn]] void leadTheTree()
{
    ::setsid();
    const pid_t leader = ::getpid();
    forkFillers(fillersBeforeTheForker);
    int armed[2];
    if (::pipe2(armed, O_CLOEXEC) != 0)
        ::kill(0, SIGKILL);
    const pid_t forker = ::fork();
    if (forker == 0) {
        ::close(armed[0]);
        beTheForker(armed[1]);
    }
    ::close(armed[1]);
    char byte;
    ssize_t got;
    do
        got = ::read(armed[0], &byte, 1);
    while (got < 0 && errno == EINTR);
    ::close(armed[0]);
    // A forker that could not arm ends the tree, and with it the wait for it.
    if (got != 1)
        ::kill(0, SIGKILL);
    forkFillers(fillersBeforeTheReviver);
    if (::fork() == 0)
        revive(leader, forker);
    waitForEver();
}

} // namespace

int main(int argc, char *[])
{
    if (argc < 2)
        return 2;
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    const pid_t leader = ::fork();
    if (leader == 0)
        leadTheTree();
    if (leader < 0)
        return 1;
    std::printf("leader %d\n", int(leader));
    std::fflush(stdout);
    while (::wait(nullptr) > 0 || errno == EINTR) {
    }
    return 0;
}
