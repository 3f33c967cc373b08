#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// The library's waits in programs without an application object, or with one
// that has been told to quit: each returns after its seconds, asleep.
class TestNoApplication : public QObject
{
    Q_OBJECT

private slots:
    void waits_returnAfterTheirSecondsAsleep_data();
    void waits_returnAfterTheirSecondsAsleep();
};

void TestNoApplication::waits_returnAfterTheirSecondsAsleep_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("seconds");
    QTest::newRow("waitWithEvents, no application") << QStringList{QStringLiteral("waitWithEvents")} << 2;
    QTest::newRow("waitWithEvents, no time") << QStringList{QStringLiteral("waitWithEvents")} << 0;
    QTest::newRow("startDetached, no application")
        << QStringList{QStringLiteral("startDetached")} << 2;
    QTest::newRow("waitWithEvents, application quitting") << QStringList{QStringLiteral("quitting")} << 2;
}

void TestNoApplication::waits_returnAfterTheirSecondsAsleep()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, seconds);
    QTemporaryDir dir;
    const QString started = dir.filePath(QStringLiteral("started"));
    arguments.append(QString::number(seconds));
    const bool detached = arguments.first() == QLatin1String("startDetached");
    if (detached)
        arguments.append(QStringLiteral("touch ") + started);

    QProcess probe;
    probe.start(QStringLiteral(HALVEX_NO_APPLICATION_PROBE), arguments);
    const bool finished = probe.waitForFinished((seconds + 10) * 1000);
    if (!finished) {
        probe.kill();
        probe.waitForFinished();
    }
    QVERIFY2(finished, "the wait did not return");
    QCOMPARE(probe.exitStatus(), QProcess::NormalExit);
    QCOMPARE(probe.exitCode(), 0);
    // The processor time and the length of the wait, as the probe measured them.
    const QList<QByteArray> figures = probe.readAllStandardOutput().trimmed().split(' ');
    QCOMPARE(figures.size(), 2);
    const qint64 processor = figures.at(0).toLongLong();
    const qint64 ms = figures.at(1).toLongLong();
    QVERIFY2(ms >= seconds * 1000, qPrintable(QStringLiteral("returned after %1 ms").arg(ms)));
    // Waiting asleep, not turning an empty event loop over and over: that
    // would take the processor for much of the wait even on a busy machine.
    QVERIFY2(processor < 100 + ms / 4,
             qPrintable(QStringLiteral("%1 ms of processor time in %2 ms").arg(processor).arg(ms)));
    if (detached)
        QTRY_VERIFY(QFileInfo::exists(started));
}

QTEST_GUILESS_MAIN(TestNoApplication)
#include "test_no_application.moc"
