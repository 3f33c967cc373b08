#include "child_process.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

// A descriptor that is closed when it goes out of scope.
class Descriptor
{
public:
    Descriptor() = default;
    explicit Descriptor(int fd)
        : m_fd(fd)
    {
    }
    ~Descriptor() { reset(); }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;

    int get() const { return m_fd; }
    void reset(int fd = -1)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }

private:
    int m_fd = -1;
};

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

// Starts `path` in a session of its own and returns its process id, or -1.
// glibc's posix_spawn starts the child without copying the program's memory,
// and reports a failed exec as a failed start.
pid_t spawn(const QByteArray &path, const std::vector<QByteArray> &words,
            const QByteArray &workingDirectory, const ChildEnds &ends)
{
    std::vector<char *> argv;
    for (const QByteArray &word : words)
        argv.push_back(const_cast<char *>(word.constData()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (int stream = 0; stream < int(ends.size()); ++stream)
        posix_spawn_file_actions_adddup2(&actions, ends[stream], stream);
    if (!workingDirectory.isEmpty())
        posix_spawn_file_actions_addchdir_np(&actions, workingDirectory.constData());
    // Libraries and other threads may open descriptors without close-on-exec;
    // none of them is the child's business.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // No signal blocked, whatever the calling thread blocks; and SIGPIPE back
    // to its default, since a child inherits what the program ignores (as
    // network libraries do) and a pipeline such as "yes | head -1" needs it
    // to end its writer.
    sigset_t signalSet;
    sigemptyset(&signalSet);
    posix_spawnattr_setsigmask(&attributes, &signalSet);
    sigaddset(&signalSet, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &signalSet);
    posix_spawnattr_setflags(&attributes,
                             POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    pid_t pid = -1;
    const int error = ::posix_spawn(&pid, path.constData(), &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return error == 0 ? pid : -1;
}

// Whether the child has ended; its wait status then goes to `status`. A child
// that cannot be waited for (someone else reaped it) counts as ended.
bool reaped(pid_t pid, bool block, int &status)
{
    int waitStatus = 0;
    pid_t result;
    do
        result = ::waitpid(pid, &waitStatus, block ? 0 : WNOHANG);
    while (result < 0 && errno == EINTR);
    if (result == pid)
        status = waitStatus;
    return result != 0;
}

// Appends what one wake-up of poll offers; false at the end of the stream.
bool readSome(int fd, QByteArray &into)
{
    char buffer[65536];
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got > 0)
        into.append(buffer, int(got));
    return got > 0 || (got < 0 && errno == EINTR);
}

// Appends what the pipe holds now, without waiting for writers that may
// still hold it open (a command's background jobs).
void drain(int fd, QByteArray &into)
{
    int available = 0;
    if (fd < 0 || ::ioctl(fd, FIONREAD, &available) != 0 || available <= 0)
        return;
    const int before = into.size();
    into.resize(before + available);
    const ssize_t got = ::read(fd, into.data() + before, size_t(available));
    into.resize(before + int(std::max<ssize_t>(got, 0)));
}

// QProcess's lookup, so that the child's argv[0] (and so what a shell prints
// in its messages) stays as it was.
QString executablePath(const QString &program)
{
    if (program.contains(QLatin1Char('/')))
        return program;
    return QStandardPaths::findExecutable(program);
}

} // namespace

ChildRun runChildProcess(const QString &program, const QStringList &arguments, int msecs,
                         const QString &workingDirectory, ChildStreams streams)
{
    ChildRun run;
    const QString path = executablePath(program);
    if (path.isEmpty())
        return run;
    std::vector<QByteArray> words{QFile::encodeName(path)};
    for (const QString &argument : arguments)
        words.push_back(argument.toLocal8Bit());

    Pipe input;
    Pipe output;
    Pipe error;
    ChildEnds ends;
    if (streams == ChildStreams::Captured) {
        if (!input.open() || !output.open() || !error.open())
            return run;
        ends = {input.readEnd.get(), output.writeEnd.get(), error.writeEnd.get()};
    }
    const pid_t pid = spawn(words.front(), words, QFile::encodeName(workingDirectory), ends);
    input.readEnd.reset();
    output.writeEnd.reset();
    error.writeEnd.reset();
    if (pid < 0)
        return run;
    run.started = true;

    // Wakes poll when the child ends; kernels before 5.3 have none, and the
    // wait then looks every 10 ms. (glibc 2.36 declares pidfd_open without C
    // linkage, so the call goes to the kernel by number.)
    const Descriptor ended(int(::syscall(SYS_pidfd_open, pid, 0)));
    const QDeadlineTimer deadline(msecs);
    run.finished = true;
    while (!reaped(pid, false, run.status)) {
        if (deadline.hasExpired()) {
            // The child leads its own session and process group: what it
            // started goes with it, instead of living on under init.
            ::kill(-pid, SIGKILL);
            reaped(pid, true, run.status);
            run.finished = false;
            break;
        }
        int timeout = int(deadline.remainingTime()); // -1: no limit
        if (ended.get() < 0 && (timeout < 0 || timeout > 10))
            timeout = 10;
        pollfd watched[] = {{output.readEnd.get(), POLLIN, 0},
                            {error.readEnd.get(), POLLIN, 0},
                            {ended.get(), POLLIN, 0}};
        if (::poll(watched, 3, timeout) <= 0)
            continue;
        if (watched[0].revents && !readSome(output.readEnd.get(), run.standardOutput))
            output.readEnd.reset();
        if (watched[1].revents && !readSome(error.readEnd.get(), run.standardError))
            error.readEnd.reset();
    }
    drain(output.readEnd.get(), run.standardOutput);
    drain(error.readEnd.get(), run.standardError);
    return run;
}

QByteArray programOutput(const QString &program, const QStringList &arguments, int msecs)
{
    return runChildProcess(program, arguments, msecs).standardOutput.trimmed();
}

QByteArray shellOutput(const QString &commandLine, int msecs)
{
    return programOutput(QStringLiteral("sh"), {QStringLiteral("-c"), commandLine}, msecs);
}
