#pragma once

#include <QByteArray>
#include <QString>

// A small file read by name: a setting, a release or version file, a kernel
// table, a certificate. Whatever stands at the name, the read neither waits
// nor runs on: the file is opened without waiting, what was opened is what is
// checked, and no more than the caller's limit is read. A FIFO, a device, a
// directory, a file beyond the limit (a huge sparse one, one that grows while
// it is read, a link to /dev/zero) give no content.
struct SmallFile
{
    enum class Outcome {
        Read,
        Unreadable, // missing, not permitted, or failing while read
        NotRegular, // a FIFO, a device, a directory
        TooLarge,
    };

    Outcome outcome = Outcome::Unreadable;
    // The whole file when read; null otherwise.
    QByteArray content;

    bool read() const { return outcome == Outcome::Read; }
};

// Reads the file at `path`, of at most `limit` bytes: any int, a negative one
// admitting no file. Whatever the limit, a file of 2 GiB less a page or more
// is too large: a QByteArray holds little more.
SmallFile readSmallFile(const QString &path, int limit);

// The limit of files written by people or by programs of the terminal (INI
// settings, release and version files, the desktop's folder list) and of the
// kernel's short tables and attributes: thousands of lines, far beyond any
// real one, and read in a moment at every refresh.
constexpr int smallFileLimit = 1 << 20;
