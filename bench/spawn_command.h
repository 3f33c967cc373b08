#pragma once

#include "command_record.h"

#include <sys/types.h>

// Starts `command` with posix_spawnp, which starts the child without copying
// the caller's address space, in a session of its own as the window starts
// its children: standard input from /dev/null, standard and error output on
// `outputFd`. Gives the child's pid, or -1 when it cannot be started.
pid_t startCommand(const CommandLine &command, int outputFd);

// Starts `command`, reads its output to the end and waits for it: the least
// a program can do to run a command and read what it prints.
void runCommand(const CommandLine &command);

// runCommand for each of `commands`, one after the other.
void runBackToBack(const QList<CommandLine> &commands);

// Ends a child started by startCommand and reaps it.
void endChild(pid_t pid);
