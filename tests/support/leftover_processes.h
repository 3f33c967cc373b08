#pragma once

#include <QByteArray>
#include <QList>
#include <QtGlobal>

// A number of seconds for `sleep` that no other process of the machine carries
// on its command line: 300 and a fraction made of this test program's
// process id and a count of the calls. What a test starts with it can then be
// found, or found gone, whatever became of the process that started it.
QByteArray uniqueSleepSeconds();

// The processes whose command line has `argument` as one of its words, and
// which have not died yet (a zombie's command line is empty). SIGKILL is
// delivered asynchronously, so a caller waits for the list to empty. A
// process caught in an exec shows no command line for a moment; it is looked
// at again until it shows the new one, so that no reading misses it.
QList<qint64> processesCarrying(const QByteArray &argument);

// Those of them that run `program` (the name the kernel keeps for it, as in
// /proc/<pid>/comm): the helper itself, past every setsid or shell that
// started it, whose command line no longer changes. Once a process is found
// here it stays found until it ends.
QList<qint64> processesRunning(const QByteArray &program, const QByteArray &argument);

// Whether the process runs untouched: it is neither stopped nor has a kill
// pending. The kernel marks a process as killed as soon as kill() returns, so
// unlike its end this needs no wait.
bool runsUntouched(qint64 pid);

// Kills what processesCarrying finds, so that a failed case leaves nothing
// running to later cases.
void killProcessesCarrying(const QByteArray &argument);
