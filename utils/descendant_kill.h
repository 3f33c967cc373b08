#pragma once

#include <sys/types.h>

// Kills `count` children of this program, none of them reaped yet, each of
// which leads a session of its own, with everything they started that still
// runs: every process of their sessions (every process group made in one
// stays in it), and every descendant tied to one of them by its parent,
// whatever group or session it moved to (timeout moves to a group of its own,
// setsid to a session of its own). A process whose first thread has ended
// while others run counts by those. Each process found is stopped before its
// own children are looked for, so that none can start one that the sweep
// misses, and one that a process of the tree continues (SIGCONT) is stopped
// again and its children looked for once more: the sweep ends when every
// process it holds stayed stopped and a walk after that found nothing new.
// Then all are killed at once. A process whose parent had already ended
// before the sweep, outside these sessions, is out of reach.
//
// Every signal goes to the process that was found, never to one that took
// its id after it ended: each is sent through the process's /proc directory,
// once its start time showed it is still the one held.
//
// Safe in a signal handler: it allocates nothing and takes no lock, reading
// /proc through raw system calls into buffers on the stack.
void killWithDescendants(const pid_t *children, int count);
