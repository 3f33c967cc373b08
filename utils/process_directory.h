#pragma once

// What a sweep of process trees reads of a process in its /proc directory,
// and how it signals it. Safe in a signal handler: nothing here allocates or
// takes a lock, and every text is read through raw system calls into buffers
// on the stack.

#include <sys/types.h>

// The decimal number at text[at], moving `at` past it; -1 without a digit or
// past the range of a process id.
long decimal(const char *text, long size, long &at);

// The decimal text of a process or thread id, for a path below /proc.
class IdText
{
public:
    explicit IdText(long id)
    {
        m_begin = m_digits + sizeof m_digits - 1;
        *m_begin = '\0';
        for (unsigned long value = (unsigned long)id; value > 0 || *m_begin == '\0'; value /= 10)
            *--m_begin = char('0' + value % 10);
    }
    const char *text() const { return m_begin; }

private:
    char m_digits[24];
    char *m_begin;
};

// Opens `path` below `directory` to read, without blocking; -1 when it cannot.
int openBelow(int directory, const char *path, int flags);

// What the sweep reads of a process in /proc/<pid>/stat: what ties it to
// others, whether it may still run, and its start, which tells it from a
// process that takes its id after it is gone.
struct ProcessStat
{
    long parent = -1;
    long session = -1;
    char state = 0;
    unsigned long long started = 0;
};

// Reads it through the process's /proc directory; false when it has gone.
bool readStat(int process, ProcessStat &stat);

// Whether the process may still run: its first thread, which /proc shows for
// the process, may have ended while others go on (it shows a zombie then).
bool hasLivingThread(int process, const ProcessStat &stat);

// Whether the process of the /proc directory `process`, stopped by a sweep,
// may run again before it is killed: something continued one of its threads
// (SIGCONT), or the stop has not landed on it yet.
bool mayRunAgain(int process);

// Sends `signal` to the process of the /proc directory `process`, which
// names that very process and never one that took its id since; kernels
// before 5.1 can only be given the id.
void signalProcess(int process, pid_t pid, int signal);
