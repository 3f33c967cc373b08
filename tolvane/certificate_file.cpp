#include "certificate_file.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

// Closes the descriptor when reading ends, however it ends.
class Descriptor
{
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int fd() const { return m_fd; }

private:
    const int m_fd;
};

QString cannotRead(const QString &path, bool english, const QString &reasonEn,
                   const QString &reasonZh)
{
    QString text = english ? QStringLiteral("cannot read the certificate file %1").arg(path)
                           : QStringLiteral("无法读取证书文件 %1").arg(path);
    if (!reasonEn.isEmpty())
        text += english ? QStringLiteral(": ") + reasonEn : QStringLiteral("：") + reasonZh;
    return text;
}

} // namespace

bool readCertificateFile(const QString &path, bool english, QByteArray *pem, QString *why)
{
    // Without O_NONBLOCK, opening a FIFO waits for a writer that never comes.
    const Descriptor file(::open(QFile::encodeName(path).constData(),
                                 O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat status;
    if (file.fd() < 0 || ::fstat(file.fd(), &status) != 0) {
        *why = cannotRead(path, english, QString(), QString());
        return false;
    }
    if (!S_ISREG(status.st_mode)) {
        *why = cannotRead(path, english, QStringLiteral("not a regular file"),
                          QStringLiteral("不是普通文件"));
        return false;
    }
    const QString tooLarge = QStringLiteral("larger than %1 MiB")
                                     .arg(certificateFileLimit / (1024 * 1024));
    const QString tooLargeZh = QStringLiteral("大于 %1 MiB")
                                       .arg(certificateFileLimit / (1024 * 1024));
    if (status.st_size > certificateFileLimit) {
        *why = cannotRead(path, english, tooLarge, tooLargeZh);
        return false;
    }

    // One byte more than the limit tells a file that grew since fstat.
    QByteArray content(int(certificateFileLimit) + 1, Qt::Uninitialized);
    qint64 filled = 0;
    while (filled < content.size()) {
        const ssize_t got = ::read(file.fd(), content.data() + filled, size_t(content.size() - filled));
        if (got == 0)
            break;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            *why = cannotRead(path, english, QString(), QString());
            return false;
        }
        filled += got;
    }
    if (filled > certificateFileLimit) {
        *why = cannotRead(path, english, tooLarge, tooLargeZh);
        return false;
    }
    content.truncate(int(filled));
    // gRPC takes an empty root set to mean the system's roots.
    if (!content.contains("-----BEGIN CERTIFICATE-----")) {
        *why = english ? QStringLiteral("the certificate file %1 holds no certificate").arg(path)
                       : QStringLiteral("证书文件 %1 中没有证书").arg(path);
        return false;
    }
    *pem = content;
    return true;
}
