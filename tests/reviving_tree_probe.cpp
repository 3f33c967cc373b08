// A process tree that works against a sweep which stops it before killing
// it. Started in a session of its own, this program is the tree's first
// process; its first argument is a word that only this tree carries, so that
// every process of it can be found (they are all copies of this program).
//
// - fillers: children that only wait, found by a sweep before the forker and
//   between the forker and the reviver;
// - the forker: waits until it is continued after a stop, then forks helpers
//   without end, each of which moves to a session of its own and waits;
// - the reviver: whenever it sees the forker or the first process stopped,
//   continues every process of the tree's group (the helpers have left it).
//
// The reviver prints "ready" once everything is in place. Every process
// holds standard output, so whoever reads it sees its end only once the
// whole tree is gone.
#include <cerrno>
#include <csignal>
#include <initializer_list>

#include <fcntl.h>
#include <sys/resource.h>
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

pid_t forkFillers(int count)
{
    pid_t last = -1;
    for (int i = 0; i < count; ++i) {
        last = ::fork();
        if (last == 0)
            waitForEver();
    }
    return last;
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

[[noreturn]] void revive(pid_t first, pid_t forker)
{
    // On a busy machine the reviver must run while the forker is stopped, not
    // wait for its turn meanwhile: it goes first where it may (as root).
    ::setpriority(PRIO_PROCESS, 0, -20);
    static const char ready[] = "ready\n";
    if (::write(STDOUT_FILENO, ready, sizeof ready - 1) != sizeof ready - 1)
        ::_exit(1);
    for (;;) {
        for (const pid_t stopped : {forker, first})
            if (isStopped(stopped))
                ::kill(stopped, SIGCONT);
    }
}

} // namespace

int main(int argc, char *[])
{
    if (argc < 2)
        return 2;
    struct sigaction onContinue {};
    onContinue.sa_handler = noteContinued;
    ::sigaction(SIGCONT, &onContinue, nullptr);
    const pid_t first = ::getpid();
    forkFillers(fillersBeforeTheForker);
    const pid_t forker = ::fork();
    if (forker == 0)
        forkHelpers();
    forkFillers(fillersBeforeTheReviver);
    if (::fork() == 0)
        revive(first, forker);
    waitForEver();
}
