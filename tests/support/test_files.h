#pragma once

#include <QByteArray>
#include <QString>

// Writes `contents` to `path`, creating the directories above it; stops the
// test program when the file cannot be written.
void writeFile(const QString &path, const QByteArray &contents);

// The whole file, or an empty array when it cannot be read.
QByteArray readFile(const QString &path);

// The file `name` of the process's entry in /proc, or an empty array when it
// cannot be read (the process has ended).
QByteArray procFile(qint64 pid, const char *name);

// Puts a FIFO at `path` in place of any file there, creating the directories
// above it; stops the test program when it cannot. Nobody writes to it, so a
// reader that opens it waits for ever.
void makeFifo(const QString &path);

// Puts a file of `size` bytes at `path` that takes no space on the disk: it
// reads as NULs. Stops the test program when it cannot.
void makeSparseFile(const QString &path, qint64 size);

// Puts at `path`, in place of any file there, a file of the named form that
// a reader of small files must refuse without waiting on it: "fifo" (a FIFO
// nobody writes to), "device" (a link to /dev/zero, which never ends),
// "sparse" (1 GiB of NULs that takes no space) or "directory". Stops the test
// program when it cannot, or for another form.
void placeDamagedFile(const QString &path, const QString &form);

// Every byte value, four times over: newlines, brackets and NULs among them.
QByteArray binaryFileContents();
