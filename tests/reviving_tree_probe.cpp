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
// - the forker: waits until it is continued after a stop, then forks helpers
//   without end, each of which moves to a session of its own and waits;
// - the reviver: continues the forker and the leader whenever it sees either
//   stopped.
//
// The reviver prints "ready" once everything is in place. Every process
// holds standard output, so whoever reads it sees its end only once the
// whole tree is gone and reaped.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <initializer_list>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int fillersBeforeTheForker = 192;
constexpr int fillersBeforeTheReviver = 64;

volatile sig_atomic_t continued = 0;

void noteContinued(int)
{
    continued = 1;
}

[[noreturn]] void waitForEver()
{
    for (;;)
        ::pause();
}

bool isStopped(pid_t pid)
{
    char path[32] = "/proc/";
    int length = 6;
    char digits[16];
    int count = 0;
    for (unsigned value = unsigned(pid); value > 0; value /= 10)
        digits[count++] = char('0' + value % 10);
    while (count > 0)
        path[length++] = digits[--count];
    for (const char c : "/stat")
        path[length++] = c;
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char text[512];
    const ssize_t got = ::read(fd, text, sizeof text);
    ::close(fd);
    ssize_t at = got - 1;
    while (at > 0 && text[at] != ')')
        --at;
    return at > 0 && at + 2 < got && (text[at + 2] == 'T' || text[at + 2] == 't');
}

void forkFillers(int count)
{
    for (int i = 0; i < count; ++i)
        if (::fork() == 0)
            waitForEver();
}

[[noreturn]] void forkHelpers()
{
    while (!continued)
        ::pause();
    for (;;) {
        if (::fork() == 0) {
            ::setsid();
            waitForEver();
        }
    }
}

[[noreturn]] void revive(pid_t leader, pid_t forker)
{
    static const char ready[] = "ready\n";
    if (::write(STDOUT_FILENO, ready, sizeof ready - 1) != sizeof ready - 1)
        ::_exit(1);
    for (;;) {
        for (const pid_t stopped : {forker, leader})
            if (isStopped(stopped))
                ::kill(stopped, SIGCONT);
    }
}

[[noreturn]] void leadTheTree()
{
    ::setsid();
    struct sigaction onContinue {};
    onContinue.sa_handler = noteContinued;
    ::sigaction(SIGCONT, &onContinue, nullptr);
    const pid_t leader = ::getpid();
    forkFillers(fillersBeforeTheForker);
    const pid_t forker = ::fork();
    if (forker == 0)
        forkHelpers();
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
