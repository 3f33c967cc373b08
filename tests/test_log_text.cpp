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
}

void TestLogText::logText_cutsBeyondTheBound()
{
    QFETCH(QString, text);
    QTEST(logText(text), "logged");
    QTEST(QString::fromUtf8(logText(text.toUtf8())), "logged");
}

// The lines of one output are one text: the line feeds they were split at
// count, and the note ends the last line kept.
void TestLogText::logText_cutsTheLinesOfOneOutputTogether()
{
    const QList<QByteArray> real{"Architecture: x86_64", "CPU(s): 4", ""};
    QCOMPARE(logText(real), real);

    // 1000 lines of 9 bytes and their line feeds: 9999 bytes, 819 lines and
    // two bytes of the 820th within the bound.
    const QList<QByteArray> many = QByteArray("CPU MHz 1\n").repeated(1000).chopped(1).split('\n');
    QList<QByteArray> kept = many.mid(0, 819);
    kept.append("CP [1807 bytes left out]");
    QCOMPARE(logText(many), kept);
}

QTEST_GUILESS_MAIN(TestLogText)
#include "test_log_text.moc"
