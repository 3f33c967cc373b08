#include "small_file.h"

#include "descriptor.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>

namespace {

// Most small files fit in one read of this size.
constexpr int firstReadSize = 4096;

// A QByteArray keeps its bytes, a terminating zero and its header within the
// range of an int: a page less leaves room for the last two, so that every
// size asked of it below, one byte more than the content included, is one it
// can hold.
constexpr int largestContent = std::numeric_limits<int>::max() - 4096;

SmallFile outcome(SmallFile::Outcome outcome)
{
    SmallFile file;
    file.outcome = outcome;
    return file;
}

} // namespace

SmallFile readSmallFile(const QString &path, int limit)
{
    // Without O_NONBLOCK, opening a FIFO waits for a writer that never comes.
    const Descriptor file(::open(QFile::encodeName(path).constData(),
                                 O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat status;
    if (file.get() < 0 || ::fstat(file.get(), &status) != 0)
        return outcome(SmallFile::Outcome::Unreadable);
    if (!S_ISREG(status.st_mode))
        return outcome(SmallFile::Outcome::NotRegular);
    const int most = std::min(limit, largestContent);
    if (status.st_size > most)
        return outcome(SmallFile::Outcome::TooLarge);

    // The kernel's files report a size of 0 or of a page whatever they hold,
    // and a file may grow after fstat: the read itself is bounded, and one
    // byte more than the most given tells a file beyond it. A negative limit
    // has turned every file away above, so this neither overflows nor falls
    // below one byte.
    const int bound = most + 1;
    QByteArray content(int(std::min<qint64>(bound, std::max<qint64>(status.st_size + 1, firstReadSize))),
                       Qt::Uninitialized);
    int filled = 0;
    while (filled < bound) {
        if (filled == content.size())
            content.resize(int(std::min<qint64>(bound, qint64(filled) * 2)));
        const ssize_t got = ::read(file.get(), content.data() + filled, size_t(content.size() - filled));
        if (got == 0)
            break;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return outcome(SmallFile::Outcome::Unreadable);
        }
        filled += int(got);
    }
    if (filled > most)
        return outcome(SmallFile::Outcome::TooLarge);
    content.truncate(filled);
    SmallFile read = outcome(SmallFile::Outcome::Read);
    read.content = content;
    return read;
}
