/*
 * Runs external commands as children through posix_spawnp. startCommand launches one with its
 * output on a given descriptor, runCommand drains that output through a pipe and reaps the child,
 * and endChild kills and reaps a child whose pid startCommand gave.
 */
#include "spawn_command.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

extern char **environ;

pid_t startCommand(const CommandLine &command, int outputFd)
{
    if (command.isEmpty())
        return -1;
    std::vector<char *> argv;
    // argv points into the command's own byte arrays, so `command` must outlive the posix_spawnp
    // call.
    for (const QByteArray &word : command)
        argv.push_back(const_cast<char *>(word.constData()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, outputFd, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, outputFd, STDERR_FILENO);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);

    pid_t pid = -1;
    // posix_spawnp returns an error number rather than setting errno, so any nonzero result is
    // turned into -1.
    if (posix_spawnp(&pid, argv.front(), &actions, &attributes, argv.data(), environ) != 0)
        pid = -1;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

void runCommand(const CommandLine &command)
{
    int output[2];
    // O_CLOEXEC keeps the read end out of the child, which still gets the write end as descriptors
    // 1 and 2 through the dup2 actions.
    if (pipe2(output, O_CLOEXEC) != 0)
        return;
    const pid_t pid = startCommand(command, output[1]);
    // The parent's write end must be closed, or read would never see end of file; when the spawn
    // failed, the first read returns 0.
    close(output[1]);
    char buffer[65536];
    ssize_t got;
    while ((got = read(output[0], buffer, sizeof buffer)) > 0 || (got < 0 && errno == EINTR)) {
    }
    close(output[0]);
    if (pid > 0)
        waitpid(pid, nullptr, 0);
}

void runBackToBack(const QList<CommandLine> &commands)
{
    for (const CommandLine &command : commands)
        runCommand(command);
}

void endChild(pid_t pid)
{
    // kill with 0 or -1 would signal the process group or every process, so only positive pids go
    // on.
    if (pid <= 0)
        return;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}
