/*
 * Creates, reads and plants files for tests: the writers create the parent directories first and
 * stop the program on any failure, while the readers return an empty array instead.
 */
#include "test_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

void writeFile(const QString &path, const QByteArray &contents)
{
    // The mkpath result is not checked; a missing directory shows up as the open failing.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(contents) != contents.size()) {
        qFatal("cannot write %s", qPrintable(path));
    }
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray procFile(qint64 pid, const char *name)
{
    // For pid 42 and "status" this reads /proc/42/status.
    return readFile(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(name)));
}

void makeFifo(const QString &path)
{
    QDir().mkpath(QFileInfo(path).path());
    // mkfifo fails on an existing path, so whatever is there is removed first.
    QFile::remove(path);
    if (mkfifo(QFile::encodeName(path).constData(), 0600) != 0)
        qFatal("cannot make the FIFO %s", qPrintable(path));
}

void makeSparseFile(const QString &path, qint64 size)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    // resize extends the empty file without writing to it, which leaves a hole on file systems
    // that support them.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || !file.resize(size))
        qFatal("cannot make the sparse file %s", qPrintable(path));
}

void placeDamagedFile(const QString &path, const QString &form)
{
    if (form == QLatin1String("fifo")) {
        makeFifo(path);
    } else if (form == QLatin1String("sparse")) {
        // One shifted left by 30 is 1073741824 bytes, 1 GiB.
        makeSparseFile(path, qint64(1) << 30);
    } else if (form == QLatin1String("device") || form == QLatin1String("directory")) {
        QDir().mkpath(QFileInfo(path).path());
        QFile::remove(path);
        // The device form is a symbolic link to /dev/zero rather than a device node, so making it
        // needs no privilege.
        if (form == QLatin1String("device") ? !QFile::link(QStringLiteral("/dev/zero"), path)
                                            : !QDir().mkdir(path))
            qFatal("cannot put a %s at %s", qPrintable(form), qPrintable(path));
    } else {
        qFatal("no damaged file of the form %s", qPrintable(form));
    }
}

QByteArray binaryFileContents()
{
    QByteArray bytes;
    for (int value = 0; value < 256; ++value)
        bytes.append(char(value));
    // 256 byte values repeated four times give 1024 bytes.
    return bytes.repeated(4);
}
