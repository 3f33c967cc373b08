#include "child_process.h"

#include "descendant_kill.h"
#include "descriptor.h"

#include <QDeadlineTimer>
#include <QDebug>
#include <QFile>
#include <QStandardPaths>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

// Both ends close-on-exec, so that a child another thread starts meanwhile
// does not hold them open.
struct Pipe
{
    Descriptor readEnd;
    Descriptor writeEnd;

    bool open()
    {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0)
            return false;
        readEnd.reset(ends[0]);
        writeEnd.reset(ends[1]);
        return true;
    }
};

// The child's three streams: the ends it gets, or none when it inherits the program's.
using ChildEnds = std::vector<int>;

// The argv of an exec: the words, which must outlive it, and a null.
std::vector<char *> argumentVector(const std::vector<QByteArray> &words)
{
    std::vector<char *> argv;
    for (const QByteArray &word : words)
        argv.push_back(const_cast<char *>(word.constData()));
    argv.push_back(nullptr);
    return argv;
}

// Everything posix_spawn needs, built before the start: the start itself is
// made while a termination signal's handler may be waiting for it, and so
// must not allocate or take a lock (the handler may have interrupted the
// thread that holds it).
class SpawnPlan
{
public:
    SpawnPlan(const std::vector<QByteArray> &words, const QByteArray &workingDirectory,
              const ChildEnds &ends)
        : m_argv(argumentVector(words))
    {
        posix_spawn_file_actions_init(&m_actions);
        for (int stream = 0; stream < int(ends.size()); ++stream)
            posix_spawn_file_actions_adddup2(&m_actions, ends[stream], stream);
        if (!workingDirectory.isEmpty())
            posix_spawn_file_actions_addchdir_np(&m_actions, workingDirectory.constData());
        // Libraries and other threads may open descriptors without
        // close-on-exec; none of them is the child's business.
        posix_spawn_file_actions_addclosefrom_np(&m_actions, 3);

        posix_spawnattr_init(&m_attributes);
        // No signal blocked, whatever the calling thread blocks (it holds the
        // termination signals back while it starts the child); and SIGPIPE
        // back to its default, since a child inherits what the program
        // ignores (as network libraries do) and a pipeline such as
        // "yes | head -1" needs it to end its writer.
        sigset_t signalSet;
        sigemptyset(&signalSet);
        posix_spawnattr_setsigmask(&m_attributes, &signalSet);
        sigaddset(&signalSet, SIGPIPE);
        posix_spawnattr_setsigdefault(&m_attributes, &signalSet);
        posix_spawnattr_setflags(&m_attributes,
                                 POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    }
    ~SpawnPlan()
    {
        posix_spawnattr_destroy(&m_attributes);
        posix_spawn_file_actions_destroy(&m_actions);
    }
    SpawnPlan(const SpawnPlan &) = delete;
    SpawnPlan &operator=(const SpawnPlan &) = delete;

    // Starts the child in a session of its own and returns its process id, or
    // -1. glibc's posix_spawn starts it without copying the program's memory
    // (and without allocating), and reports a failed exec as a failed start.
    pid_t spawn() const
    {
        pid_t pid = -1;
        const int error = ::posix_spawn(&pid, m_argv.front(), &m_actions, &m_attributes,
                                        m_argv.data(), environ);
        return error == 0 ? pid : -1;
    }

private:
    std::vector<char *> m_argv;
    posix_spawn_file_actions_t m_actions;
    posix_spawnattr_t m_attributes;
};

// Whether the child has ended. It is left unreaped, so that its process id
// (and so its process group's) cannot pass to another process before it is
// no longer recorded as running. A child that cannot be waited for (someone
// else reaped it) counts as ended.
bool ended(pid_t pid, bool block)
{
    siginfo_t info{};
    int result;
    do
        result = ::waitid(P_PID, id_t(pid), &info, WEXITED | WNOWAIT | (block ? 0 : WNOHANG));
    while (result < 0 && errno == EINTR);
    return result < 0 || info.si_pid == pid;
}

// The wait status of a child that has ended, or -1 when it was reaped elsewhere.
int reap(pid_t pid)
{
    int status = 0;
    pid_t result;
    do
        result = ::waitpid(pid, &status, 0);
    while (result < 0 && errno == EINTR);
    return result == pid ? status : -1;
}

// Appends at most `room` bytes of what one wake-up of poll offers; false at
// the end of the stream.
bool readSome(int fd, QByteArray &into, int room)
{
    char buffer[65536];
    const ssize_t got = ::read(fd, buffer, std::min(sizeof buffer, size_t(room)));
    if (got > 0)
        into.append(buffer, int(got));
    return got > 0 || (got < 0 && errno == EINTR);
}

// How many bytes the pipe holds now.
int pending(int fd)
{
    int available = 0;
    if (fd < 0 || ::ioctl(fd, FIONREAD, &available) != 0)
        return 0;
    return available;
}

// Appends at most `room` bytes of what the pipe holds now, without waiting for
// writers that may still hold it open (a command's background jobs).
void drain(int fd, QByteArray &into, int room)
{
    const int available = std::min(pending(fd), room);
    if (available <= 0)
        return;
    const int before = into.size();
    into.resize(before + available);
    const ssize_t got = ::read(fd, into.data() + before, size_t(available));
    into.resize(before + int(std::max<ssize_t>(got, 0)));
}

// What may still be added to the output the child's run keeps.
int room(const ChildRun &run)
{
    return childOutputBytes - run.standardOutput.size() - run.standardError.size();
}

// The signals that end the program, and its children with it.
constexpr int terminationSignalNumbers[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT};

sigset_t terminationSignals()
{
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : terminationSignalNumbers)
        sigaddset(&set, signal);
    return set;
}

// The process groups of the children that run now. Plain atomic slots, since
// the signal handler may read nothing else; a child started while all are
// taken runs unrecorded. `starting` counts the threads between a start and its
// record, which the handler waits for; `endingSignal` is the termination
// signal being handled, once one is, after which no child starts.
std::atomic<pid_t> runningGroups[64];
std::atomic<int> starting{0};
std::atomic<int> endingSignal{0};
// An atomic that takes a lock could be held by the very thread the handler
// interrupted.
static_assert(std::atomic<pid_t>::is_always_lock_free, "the signal handler reads the groups");
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler reads the counts");

// Records a running child's process group for the signal handler.
class RunningGroup
{
public:
    RunningGroup() = default;
    ~RunningGroup() { release(); }
    RunningGroup(const RunningGroup &) = delete;
    RunningGroup &operator=(const RunningGroup &) = delete;

    void record(pid_t group)
    {
        for (std::atomic<pid_t> &slot : runningGroups) {
            pid_t free = 0;
            if (slot.compare_exchange_strong(free, group)) {
                m_slot = &slot;
                return;
            }
        }
    }
    void release()
    {
        if (m_slot)
            m_slot->store(0);
        m_slot = nullptr;
    }

private:
    std::atomic<pid_t> *m_slot = nullptr;
};

// Starts a child and records its group, with the termination signals held back
// from this thread meanwhile: a signal handled between the two would miss it.
// Nothing between the count and its release allocates or locks, since the
// handler waits for the count. Once a termination signal is being handled, no
// child starts: the handler may have looked at the groups already.
pid_t spawnRecorded(RunningGroup &group, const SpawnPlan &plan)
{
    const sigset_t held = terminationSignals();
    sigset_t previous;
    ::pthread_sigmask(SIG_BLOCK, &held, &previous);
    ++starting;
    pid_t pid = -1;
    if (endingSignal.load() == 0) {
        pid = plan.spawn();
        if (pid > 0)
            group.record(pid);
    }
    --starting;
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return pid;
}

// Kills the recorded children with everything they started, then ends the
// program by the signal that came first. The handler stays installed, so that
// a second signal delivered to another thread meanwhile does not meet the
// default action and end the program before the children are killed: that
// thread stays here until the program ends.
void endChildrenThenProgram(int signal)
{
    int none = 0;
    if (!endingSignal.compare_exchange_strong(none, signal)) {
        for (;;)
            ::pause();
    }
    while (starting.load() > 0) {
    }
    pid_t children[sizeof runningGroups / sizeof runningGroups[0]];
    int count = 0;
    for (const std::atomic<pid_t> &slot : runningGroups) {
        const pid_t child = slot.load();
        if (child > 0)
            children[count++] = child;
    }
    killWithDescendants(children, count);
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    ::sigaction(signal, &byDefault, nullptr);
    ::raise(signal);
    // The handler's mask holds it back until now.
    sigset_t raised;
    sigemptyset(&raised);
    sigaddset(&raised, signal);
    ::pthread_sigmask(SIG_UNBLOCK, &raised, nullptr);
}

// QProcess's lookup, so that the child's argv[0] (and so what a shell prints
// in its messages) stays as it was.
QString executablePath(const QString &program)
{
    if (program.contains(QLatin1Char('/')))
        return program;
    return QStandardPaths::findExecutable(program);
}

// The program's path and its arguments as the child's argv gets them; empty
// when the program is not found.
std::vector<QByteArray> commandWords(const QString &program, const QStringList &arguments)
{
    const QString path = executablePath(program);
    if (path.isEmpty())
        return {};
    std::vector<QByteArray> words{QFile::encodeName(path)};
    for (const QString &argument : arguments)
        words.push_back(argument.toLocal8Bit());
    return words;
}

// In the detached child, just before its exec: no handler of the program may
// run in it (the termination signals' would kill the program's children), no
// signal stays blocked, and SIGPIPE goes back to its default as for the
// runner's children; what the program ignores stays ignored.
void takeDefaultSignals()
{
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    for (int signal = 1; signal < NSIG; ++signal) {
        struct sigaction current {};
        if (::sigaction(signal, nullptr, &current) == 0
            && (current.sa_handler != SIG_IGN || signal == SIGPIPE))
            ::sigaction(signal, &byDefault, nullptr);
    }
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
}

} // namespace

ChildRun runChildProcess(const QString &program, const QStringList &arguments, int msecs,
                         const QString &workingDirectory, ChildStreams streams)
{
    ChildRun run;
    const std::vector<QByteArray> words = commandWords(program, arguments);
    if (words.empty())
        return run;

    Pipe input;
    Pipe output;
    Pipe error;
    ChildEnds ends;
    if (streams != ChildStreams::Inherited) {
        if (!input.open() || !output.open() || !error.open())
            return run;
        ends = {input.readEnd.get(), output.writeEnd.get(), error.writeEnd.get()};
    }
    const SpawnPlan plan(words, QFile::encodeName(workingDirectory), ends);
    RunningGroup group;
    const pid_t pid = spawnRecorded(group, plan);
    input.readEnd.reset();
    output.writeEnd.reset();
    error.writeEnd.reset();
    if (pid < 0)
        return run;
    run.started = true;

    // Wakes poll when the child ends; kernels before 5.3 have none, and the
    // wait then looks every 10 ms. (glibc 2.36 declares pidfd_open without C
    // linkage, so the call goes to the kernel by number.)
    const Descriptor endedWatch(int(::syscall(SYS_pidfd_open, pid, 0)));
    const QDeadlineTimer deadline(msecs);
    Descriptor *const pipes[] = {&output.readEnd, &error.readEnd};
    QByteArray *const captured[] = {&run.standardOutput, &run.standardError};
    bool cut = false; // the child wrote more than is kept
    bool timedOut = false;
    while (!cut && !ended(pid, false)) {
        if (deadline.hasExpired()) {
            timedOut = true;
            break;
        }
        int timeout = int(deadline.remainingTime()); // -1: no limit
        if (endedWatch.get() < 0 && (timeout < 0 || timeout > 10))
            timeout = 10;
        pollfd watched[] = {{pipes[0]->get(), POLLIN, 0},
                            {pipes[1]->get(), POLLIN, 0},
                            {endedWatch.get(), POLLIN, 0}};
        if (::poll(watched, 3, timeout) <= 0)
            continue;
        for (int stream = 0; stream < 2; ++stream) {
            if (!watched[stream].revents)
                continue;
            if (streams == ChildStreams::Discarded)
                captured[stream]->clear();
            if (room(run) > 0) {
                if (!readSome(pipes[stream]->get(), *captured[stream], room(run)))
                    pipes[stream]->reset();
            } else if (pending(pipes[stream]->get()) > 0) {
                cut = true; // more to read than is kept
            } else {
                pipes[stream]->reset(); // nothing left but the end of the stream
            }
        }
    }
    if (timedOut || cut) {
        // What it started goes with it, instead of living on under init.
        killWithDescendants(&pid, 1);
        ended(pid, true);
    }
    if (streams == ChildStreams::Captured) {
        // The child has ended, so what it wrote is in the pipes now: a byte
        // left there beyond the bound was cut, however early its end was seen.
        for (int stream = 0; stream < 2; ++stream) {
            drain(pipes[stream]->get(), *captured[stream], room(run));
            cut = cut || (room(run) == 0 && pending(pipes[stream]->get()) > 0);
        }
    }
    if (cut)
        qWarning() << "[" << "runChildProcess" << "]" << program << "printed more than"
                   << childOutputBytes << "bytes, the rest is left out";
    group.release();
    // A handler of a termination signal may have read the child's id before
    // its release; reaped, that id could pass to another process, which the
    // sweep would then signal. The program ends with the handler.
    if (endingSignal.load() != 0)
        for (;;)
            ::pause();
    run.status = reap(pid);
    run.finished = !timedOut && !cut;
    if (streams == ChildStreams::Discarded) {
        run.standardOutput.clear();
        run.standardError.clear();
    }
    return run;
}

void startDetachedChild(const QString &program, const QStringList &arguments)
{
    const std::vector<QByteArray> words = commandWords(program, arguments);
    if (words.empty())
        return;
    const std::vector<char *> argv = argumentVector(words);

    // Between the fork and the exec only what is safe in a copy of a program
    // with threads: _Fork runs no handlers of the libraries, nothing there
    // allocates, and no signal is taken until the handlers are undone.
    sigset_t all;
    sigfillset(&all);
    sigset_t previous;
    ::pthread_sigmask(SIG_BLOCK, &all, &previous);
    const pid_t starter = ::_Fork();
    if (starter == 0) {
        // The starter leaves the program's session and ends at once, so that
        // the command belongs to nobody in the program, cannot take a
        // controlling terminal, and leaves no zombie behind.
        ::setsid();
        if (::_Fork() == 0) {
            ::closefrom(3);
            takeDefaultSignals();
            ::execve(argv.front(), argv.data(), environ);
            ::_exit(127);
        }
        ::_exit(0);
    }
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    if (starter > 0)
        reap(starter);
}

void endChildrenOnTerminationSignals()
{
    const sigset_t all = terminationSignals();
    for (const int signal : terminationSignalNumbers) {
        struct sigaction current {};
        if (::sigaction(signal, nullptr, &current) != 0 || current.sa_handler != SIG_DFL)
            continue;
        struct sigaction action {};
        action.sa_handler = endChildrenThenProgram;
        action.sa_mask = all;
        ::sigaction(signal, &action, nullptr);
    }
}

QByteArray programOutput(const QString &program, const QStringList &arguments, int msecs)
{
    return runChildProcess(program, arguments, msecs).standardOutput.trimmed();
}

QByteArray shellOutput(const QString &commandLine, int msecs)
{
    return programOutput(QStringLiteral("sh"), {QStringLiteral("-c"), commandLine}, msecs);
}
