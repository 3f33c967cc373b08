#include "hang_limit.h"
#include "small_file.h"
#include "test_files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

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
    QTest::addColumn<QByteArray>("contents"); // what a file holds; the path for "link" and "path"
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
    QTest::newRow("sparse file of 1 GiB") << "sparse" << none << smallFileLimit << Outcome::TooLarge
                                          << none;
    QTest::newRow("missing file") << "missing" << none << caseLimit << Outcome::Unreadable << none;
    // The kernel's files report a size of 0.
    QTest::newRow("kernel file") << "path" << QByteArray("/proc/version") << caseLimit << Outcome::Read
                                 << readFile(QStringLiteral("/proc/version"));
    QTest::newRow("kernel file beyond the limit") << "path" << QByteArray("/proc/cpuinfo") << 100
                                                  << Outcome::TooLarge << none;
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
        makeSparseFile(path, qint64(1) << 30);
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
