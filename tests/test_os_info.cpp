/*
 * Tests the reading of the system's release files into an OsInfo. os_info_at is given three paths,
 * in the order /etc/os-release, /usr/lib/os-release and /etc/lsb-release, and the rows expect the
 * first file that opens to decide the result alone. The two parsers and strip_quotes are tested on
 * their own, fed from strings through std::istringstream. Every OsInfo is flattened by summary
 * into one text, so a row states all of its fields in a single expected string.
 */
#include "fake_tools.h"
#include "hang_limit.h"
#include "os_info_p.h"
#include "test_files.h"

#include <QtTest>

#include <sstream>

#include <sys/stat.h>

// QTest columns and QFETCH can only carry types known to the meta-type system, and the path
// columns are std::string.
Q_DECLARE_METATYPE(std::string)

namespace {

// Turns a fixture's relative path into an encoded std::string, because os_info_at takes its paths
// as std::string.
std::string fixture(const char *relative)
{
    return QFile::encodeName(fixturePath(QString::fromUtf8(relative))).toStdString();
}

// "name|full name|major.minor.patch.build", for readable comparisons.
QString summary(const OsInfo &info)
{
    return QStringLiteral("%1|%2|%3.%4.%5.%6")
        .arg(QString::fromStdString(info.name), QString::fromStdString(info.full_name))
        .arg(info.major)
        .arg(info.minor)
        .arg(info.patch)
        .arg(info.build);
}

} // namespace

class TestOsInfo : public QObject
{
    Q_OBJECT

private slots:
    void osInfo_readsFirstFileThatOpens_data();
    void osInfo_readsFirstFileThatOpens();
    void osRelease_parsesKeysAndVersion_data();
    void osRelease_parsesKeysAndVersion();
    void lsbRelease_parsesKeysAndVersion_data();
    void lsbRelease_parsesKeysAndVersion();
    void stripQuotes_removesOneQuoteEachEnd_data();
    void stripQuotes_removesOneQuoteEachEnd();

private:
    // Holds the FIFO, the sparse file and the /dev/zero link made by the data function; it lives
    // as long as the test object, so their paths stay valid while the rows run.
    QTemporaryDir m_dir;
};

void TestOsInfo::osInfo_readsFirstFileThatOpens_data()
{
    QTest::addColumn<std::string>("osRelease");
    QTest::addColumn<std::string>("usrLibOsRelease");
    QTest::addColumn<std::string>("lsbRelease");
    QTest::addColumn<QString>("expected");

    const std::string debian = fixture("os-release/debian-12.txt");
    const std::string ubuntu = fixture("os-release/ubuntu-18.04.txt");
    const std::string lsb = fixture("lsb-release/ubuntu-18.04.txt");
    const std::string missing = fixture("os-release/missing.txt");

    QTest::newRow("/etc/os-release (this machine)")
        << debian << ubuntu << lsb << "Debian GNU/Linux|Debian GNU/Linux 12 (bookworm)|12.0.0.0";
    QTest::newRow("/usr/lib/os-release") << missing << ubuntu << lsb
                                         << "Ubuntu|Ubuntu 18.04.6 LTS|18.4.0.0";
    QTest::newRow("/etc/lsb-release") << missing << missing << lsb
                                      << "Ubuntu|Ubuntu 18.04.6 LTS|18.4.0.0";
    // The lsb-release fixture stands at the first place: it opens, so it decides, although the
    // os-release parser finds no key of its own in it, and the Ubuntu os-release file behind it is
    // never used.
    QTest::newRow("first that opens decides, keys or not")
        << lsb << ubuntu << lsb << "||0.0.0.0";
    QTest::newRow("no release file") << missing << missing << missing << "||0.0.0.0";
    // Opening a FIFO for reading waits for a writer.
    const std::string fifo = QFile::encodeName(m_dir.filePath(QStringLiteral("fifo"))).toStdString();
    QVERIFY(::mkfifo(fifo.c_str(), 0600) == 0);
    // The expected result is the second file's, so a FIFO at the first place must be passed over
    // rather than waited on.
    QTest::newRow("FIFOs in place of the files") << fifo << ubuntu << fifo << "Ubuntu|Ubuntu 18.04.6 LTS|18.4.0.0";
    QTest::newRow("a FIFO in place of /etc/lsb-release") << missing << missing << fifo << "||0.0.0.0";
    // Read whole, it costs a gigabyte and half a minute at every refresh.
    const QString sparsePath = m_dir.filePath(QStringLiteral("sparse"));
    // 1 << 30 bytes is one gigabyte.
    makeSparseFile(sparsePath, qint64(1) << 30);
    const std::string sparse = QFile::encodeName(sparsePath).toStdString();
    // The result is the lsb-release file's, so a huge file counts as not opening at either
    // os-release place.
    QTest::newRow("huge files in place of the os-release files")
        << sparse << sparse << lsb << "Ubuntu|Ubuntu 18.04.6 LTS|18.4.0.0";
    QTest::newRow("a huge file in place of /etc/lsb-release") << missing << missing << sparse << "||0.0.0.0";
    const std::string zero = QFile::encodeName(m_dir.filePath(QStringLiteral("zero"))).toStdString();
    // Reading from /dev/zero never reaches an end; the expected result comes from the second
    // place, so the link at the first place must be passed over.
    QVERIFY(QFile::link(QStringLiteral("/dev/zero"), QString::fromStdString(zero)));
    QTest::newRow("links to /dev/zero in place of the files") << zero << ubuntu << zero
                                                              << "Ubuntu|Ubuntu 18.04.6 LTS|18.4.0.0";
}

void TestOsInfo::osInfo_readsFirstFileThatOpens()
{
    QFETCH(std::string, osRelease);
    QFETCH(std::string, usrLibOsRelease);
    QFETCH(std::string, lsbRelease);
    QFETCH(QString, expected);
    QCOMPARE(summary(withinHangLimit("os_info", [&] {
                 return os_info_at(osRelease, usrLibOsRelease, lsbRelease);
             })),
             expected);
}

void TestOsInfo::osRelease_parsesKeysAndVersion_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("unquoted version") << "NAME=Debian\nVERSION_ID=10\n" << "Debian||10.0.0.0";
    QTest::newRow("three numbers") << "VERSION_ID=\"7.6.1810\"" << "||7.6.1810.0";
    // Only four numbers are kept; the fifth, 5, is dropped.
    QTest::newRow("at most four numbers") << "VERSION_ID=1.2.3.4.5" << "||1.2.3.4";
    QTest::newRow("no digits") << "VERSION_ID=\"\"" << "||0.0.0.0";
    // The NAME_SUFFIX line counts as a NAME line, and being later it replaces "Alpha" with "Beta".
    QTest::newRow("NAME_SUFFIX begins with NAME") << "NAME=\"Alpha\"\nNAME_SUFFIX=\"Beta\""
                                                  << "Beta||0.0.0.0";
    QTest::newRow("later line replaces") << "PRETTY_NAME=\"One\"\nPRETTY_NAME=Two" << "|Two|0.0.0.0";
    QTest::newRow("later version replaces all numbers") << "VERSION_ID=\"7.6.1810\"\nVERSION_ID=\"8\""
                                                         << "||8.0.0.0";
    // A lone opening quote strips to an empty name.
    QTest::newRow("one quote only") << "NAME=\"" << "||0.0.0.0";
}

void TestOsInfo::osRelease_parsesKeysAndVersion()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    // The parser reads the string as if it were a file, so no file on disk is needed.
    std::istringstream file(text.toStdString());
    QCOMPARE(summary(os_info_from_os_release(file)), expected);
}

void TestOsInfo::lsbRelease_parsesKeysAndVersion_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("one number") << "DISTRIB_RELEASE=20\nDISTRIB_CODENAME=x" << "||20.0.0.0";
    // Quotes are taken off the release, and "04" reads as 4.
    QTest::newRow("quoted release") << "DISTRIB_RELEASE=\"18.04\"" << "||18.4.0.0";
    QTest::newRow("later release replaces all numbers") << "DISTRIB_RELEASE=18.04.1\nDISTRIB_RELEASE=20"
                                                         << "||20.0.0.0";
    // Unlike NAME in os-release, DISTRIB_ID keeps its quotes.
    QTest::newRow("name kept as written") << "DISTRIB_ID=\"Uos\"" << "\"Uos\"||0.0.0.0";
    QTest::newRow("description without quotes") << "DISTRIB_DESCRIPTION=Deepin 20" << "|Deepin 20|0.0.0.0";
    // A single quote counts as the closing one and leaves an empty description.
    QTest::newRow("description of one closing quote") << "DISTRIB_DESCRIPTION=\"" << "||0.0.0.0";
}

void TestOsInfo::lsbRelease_parsesKeysAndVersion()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    std::istringstream file(text.toStdString());
    QCOMPARE(summary(os_info_from_lsb_release(file)), expected);
}

void TestOsInfo::stripQuotes_removesOneQuoteEachEnd_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("quoted") << "\"Ubuntu\"" << "Ubuntu";
    // A single quote is taken away as the opening quote, and nothing is left for a closing one.
    QTest::newRow("one quote") << "\"" << "";
    QTest::newRow("two quotes") << "\"\"" << "";
    QTest::newRow("no quotes") << "Ubuntu" << "Ubuntu";
    QTest::newRow("only closing") << "Ubuntu\"" << "Ubuntu";
    QTest::newRow("only opening") << "\"Ubuntu" << "Ubuntu";
    // Only one quote comes off each end: ""a"" becomes "a".
    QTest::newRow("inner quotes kept") << "\"\"a\"\"" << "\"a\"";
    QTest::newRow("empty") << "" << "";
}

void TestOsInfo::stripQuotes_removesOneQuoteEachEnd()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    std::string value = text.toStdString();
    strip_quotes(value);
    QCOMPARE(QString::fromStdString(value), expected);
}

QTEST_GUILESS_MAIN(TestOsInfo)
#include "test_os_info.moc"
