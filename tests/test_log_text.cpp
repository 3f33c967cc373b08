#include "log_text.h"

#include <QtTest>

// Outside texts reach the log whole up to 8 KiB of UTF-8; beyond, the rest is
// left out and counted, never cutting a character in two.
class TestLogText : public QObject
{
    Q_OBJECT

private slots:
    void logText_cutsBeyondTheBound_data();
    void logText_cutsBeyondTheBound();
    void logText_cutsTheLinesOfOneOutputTogether_data();
    void logText_cutsTheLinesOfOneOutputTogether();
};

void TestLogText::logText_cutsBeyondTheBound_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("logged");
    const QString bound(8192, QLatin1Char('a'));
    const QString han = QStringLiteral("汉"); // three bytes of UTF-8
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("a real line") << "CPU max MHz: 3900.0000" << "CPU max MHz: 3900.0000";
    QTest::newRow("exactly the bound") << bound << bound;
    QTest::newRow("one byte over") << bound + "b" << bound + " [1 bytes left out]";
    QTest::newRow("a megabyte over") << bound + QString(1 << 20, QLatin1Char('b'))
                                     << bound + " [1048576 bytes left out]";
    // 2731 characters are 8193 bytes: the last one does not fit whole.
    QTest::newRow("three-byte characters") << han.repeated(3000)
                                           << han.repeated(2730) + " [810 bytes left out]";
    QTest::newRow("three-byte characters, exactly the bound")
        << "aa" + han.repeated(2730) << "aa" + han.repeated(2730);
    QTest::newRow("three-byte characters, one byte over")
        << han.repeated(2731) << han.repeated(2730) + " [3 bytes left out]";
    // Two UTF-16 units each: the bound falls on the last byte of the last one.
    const QString face = QString::fromUtf8("\xf0\x9f\x98\x80");
    QTest::newRow("four-byte characters") << "a" + face.repeated(2048)
                                          << "a" + face.repeated(2047) + " [4 bytes left out]";
    const QString accent = QString::fromUtf8("\xc3\xa9"); // two bytes of UTF-8
    QTest::newRow("two-byte characters") << "a" + accent.repeated(4096)
                                         << "a" + accent.repeated(4095) + " [2 bytes left out]";
}

void TestLogText::logText_cutsBeyondTheBound()
{
    QFETCH(QString, text);
    QTEST(logText(text), "logged");
    QTEST(QString::fromUtf8(logText(text.toUtf8())), "logged");
}

// The lines of one output are one text: the line feeds they were split at
// count, and the note ends the last line kept.
void TestLogText::logText_cutsTheLinesOfOneOutputTogether_data()
{
    QTest::addColumn<QByteArrayList>("lines");
    QTest::addColumn<QByteArrayList>("logged");
    const QByteArrayList real{"Architecture: x86_64", "CPU(s): 4", ""};
    QTest::newRow("a real output") << real << real;
    QTest::newRow("no line") << QByteArrayList() << QByteArrayList();

    const QByteArray half(4096, 'a');
    QTest::newRow("exactly the bound, with the line feed")
        << QByteArrayList{half, half.left(4095)} << QByteArrayList{half, half.left(4095)};
    QTest::newRow("one byte over")
        << QByteArrayList{half, half} << QByteArrayList{half, half.left(4095) + " [1 bytes left out]"};

    // 1000 lines of 9 bytes and their line feeds: 9999 bytes, 819 lines and
    // two bytes of the 820th within the bound.
    const QByteArrayList many = QByteArray("CPU MHz 1\n").repeated(1000).chopped(1).split('\n');
    QTest::newRow("many lines") << many << (many.mid(0, 819) << "CP [1807 bytes left out]");

    // Lines of 11 bytes: 744 whole ones, then the bound falls inside the third
    // three-byte character of the 745th.
    const QByteArray han = QString::fromUtf8("a\xe6\xb1\x89\xe6\xb1\x89\xe6\xb1\x89").toUtf8();
    const QByteArrayList hanLines = QByteArray(han + '\n').repeated(1000).chopped(1).split('\n');
    QTest::newRow("three-byte characters")
        << hanLines << (hanLines.mid(0, 744) << han.left(7) + " [2808 bytes left out]");
}

void TestLogText::logText_cutsTheLinesOfOneOutputTogether()
{
    QFETCH(QByteArrayList, lines);
    QTEST(logText(lines), "logged");
}

QTEST_GUILESS_MAIN(TestLogText)
#include "test_log_text.moc"
