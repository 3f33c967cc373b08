#include "hang_limit.h"
#include "small_file.h"
#include "test_files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <climits>

Q_DECLARE_METATYPE(SmallFile::Outcome)

namespace {

// The limit of the cases: more than one first read of the reader, and small
// enough for files beyond it to be written quickly.
constexpr int caseLimit = 10000;

// `count` bytes that differ from their neighbours, so that a byte read twice
// or left out shows.
QByteArray countingBytes(int count)
{
    QByteArray bytes(count, Qt::Uninitialized);
    for (int i = 0; i < count; ++i)
        bytes[i] = char('a' + i % 23);
    return bytes;
}

} // namespace

class TestSmallFile : public QObject
{
    Q_OBJECT

private slots:
    void read_givesTheWholeFileOrNothingWithoutWaiting_data();
    void read_givesTheWholeFileOrNothingWithoutWaiting();

private:
    QTemporaryDir m_dir;
};

void TestSmallFile::read_givesTheWholeFileOrNothingWithoutWaiting_data()
{
    QTest::addColumn<QString>("form"); // "file", "fifo", "directory", "sparse", "link", "missing", "path"
    // What a file holds; the path for "link" and "path"; the size in decimal for "sparse".
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<int>("limit");
    QTest::addColumn<SmallFile::Outcome>("outcome");
    QTest::addColumn<QByteArray>("content"); // null when nothing is read

    using Outcome = SmallFile::Outcome;
    const QByteArray none;
    const QByteArray release("NAME=\"Debian GNU/Linux\"\nVERSION_ID=\"12\"\n");
    QTest::newRow("regular file") << "file" << release << caseLimit << Outcome::Read << release;
    QTest::newRow("empty file") << "file" << QByteArray("") << caseLimit << Outcome::Read << QByteArray("");
    QTest::newRow("every byte value") << "file" << binaryFileContents() << caseLimit << Outcome::Read
                                      << binaryFileContents();
    QTest::newRow("longer than one read") << "file" << countingBytes(caseLimit - 7) << caseLimit
                                          << Outcome::Read << countingBytes(caseLimit - 7);
    QTest::newRow("just at the limit") << "file" << countingBytes(caseLimit) << caseLimit << Outcome::Read
                                       << countingBytes(caseLimit);
    QTest::newRow("a byte over the limit") << "file" << countingBytes(caseLimit + 1) << caseLimit
                                           << Outcome::TooLarge << none;
    // Opened by name with a blocking open, it waits for a writer for ever.
    QTest::newRow("FIFO") << "fifo" << none << caseLimit << Outcome::NotRegular << none;
    QTest::newRow("directory") << "directory" << none << caseLimit << Outcome::NotRegular << none;
    // Read to its end, it never ends.
    QTest::newRow("link to /dev/zero") << "link" << QByteArray("/dev/zero") << caseLimit
                                       << Outcome::NotRegular << none;
    QTest::newRow("link to a regular file") << "link" << QByteArray("/usr/lib/os-release")
                                            << smallFileLimit << Outcome::Read
                                            << readFile(QStringLiteral("/usr/lib/os-release"));
    QTest::newRow("sparse file of 1 GiB") << "sparse" << QByteArray::number(1 << 30) << smallFileLimit
                                          << Outcome::TooLarge << none;
    QTest::newRow("missing file") << "missing" << none << caseLimit << Outcome::Unreadable << none;
    // The kernel's files report a size of 0.
    QTest::newRow("kernel file") << "path" << QByteArray("/proc/version") << caseLimit << Outcome::Read
                                 << readFile(QStringLiteral("/proc/version"));
    QTest::newRow("kernel file beyond the limit") << "path" << QByteArray("/proc/cpuinfo") << 100
                                                  << Outcome::TooLarge << none;

    // The limits at the edges of an int: no arithmetic on them may overflow.
    QTest::newRow("largest limit") << "file" << release << INT_MAX << Outcome::Read << release;
    QTest::newRow("largest limit but one") << "file" << release << INT_MAX - 1 << Outcome::Read << release;
    QTest::newRow("kernel file at the largest limit") << "path" << QByteArray("/proc/version") << INT_MAX
                                                      << Outcome::Read
                                                      << readFile(QStringLiteral("/proc/version"));
    QTest::newRow("empty file at limit 0") << "file" << QByteArray("") << 0 << Outcome::Read << QByteArray("");
    QTest::newRow("one byte at limit 0") << "file" << QByteArray("x") << 0 << Outcome::TooLarge << none;
    QTest::newRow("kernel file at limit 0") << "path" << QByteArray("/proc/version") << 0 << Outcome::TooLarge
                                            << none;
    QTest::newRow("empty file at limit -1") << "file" << QByteArray("") << -1 << Outcome::TooLarge << none;
    QTest::newRow("empty file at the smallest limit") << "file" << QByteArray("") << INT_MIN
                                                      << Outcome::TooLarge << none;
    // No QByteArray holds as many bytes as an int counts: a file of 2 GiB
    // less a page or more is too large whatever the limit, found so by its
    // size, unread.
    QTest::newRow("sparse file of INT_MAX bytes at the largest limit")
        << "sparse" << QByteArray::number(INT_MAX) << INT_MAX << Outcome::TooLarge << none;
    QTest::newRow("sparse file of INT_MAX bytes at the largest limit but one")
        << "sparse" << QByteArray::number(INT_MAX) << INT_MAX - 1 << Outcome::TooLarge << none;
    QTest::newRow("sparse file of 2 GiB less a page at the largest limit")
        << "sparse" << QByteArray::number(INT_MAX - 4095) << INT_MAX << Outcome::TooLarge << none;
}

void TestSmallFile::read_givesTheWholeFileOrNothingWithoutWaiting()
{
    QFETCH(QString, form);
    QFETCH(QByteArray, contents);
    QFETCH(int, limit);

    QString path = m_dir.filePath(
            QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char('/'), QLatin1Char('_')));
    if (form == QLatin1String("file"))
        writeFile(path, contents);
    else if (form == QLatin1String("fifo"))
        makeFifo(path);
    else if (form == QLatin1String("directory"))
        QVERIFY(QDir().mkpath(path));
    else if (form == QLatin1String("sparse"))
        makeSparseFile(path, contents.toLongLong());
    else if (form == QLatin1String("link"))
        QVERIFY(QFile::link(QString::fromLatin1(contents), path));
    else if (form == QLatin1String("path"))
        path = QString::fromLatin1(contents);

    const SmallFile file = withinHangLimit("readSmallFile", [&] { return readSmallFile(path, limit); });
    QTEST(file.outcome, "outcome");
    QTEST(file.content, "content");
    QCOMPARE(file.content.isNull(), !file.read());
}

QTEST_GUILESS_MAIN(TestSmallFile)
#include "test_small_file.moc"
