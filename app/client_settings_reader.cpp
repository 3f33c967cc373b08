#include "client_settings_reader.h"

#include "descriptor.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

// Thousands of server entries; parsing a file of this size takes a fraction of
// the refresh interval.
constexpr int largestClientFile = 1 << 20;

// The whole file, or a null array when it is missing or damaged.
QByteArray readClientFile(const QString &path)
{
    // Without O_NONBLOCK, opening a FIFO waits for a writer that never comes.
    const Descriptor file(::open(QFile::encodeName(path).constData(),
                                 O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat status;
    if (file.get() < 0 || ::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode)
        || status.st_size > largestClientFile) {
        return QByteArray();
    }

    // One byte more than the limit tells a file that grew since fstat.
    QByteArray content(largestClientFile + 1, Qt::Uninitialized);
    int filled = 0;
    while (filled < content.size()) {
        const ssize_t got = ::read(file.get(), content.data() + filled, size_t(content.size() - filled));
        if (got == 0)
            break;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return QByteArray();
        }
        filled += int(got);
    }
    if (filled > largestClientFile)
        return QByteArray();
    content.truncate(filled);
    return content;
}

} // namespace

IniGroup readClientSettingsGroup(const QString &path, const QString &group)
{
    return IniGroup::parse(readClientFile(path), group);
}
