#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/resource.h>

namespace {

// Processor time of the children reaped so far, in milliseconds.
qint64 childProcessorMsecs()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000
        + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000;
}

} // namespace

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

    const qint64 processorBefore = childProcessorMsecs();
    QElapsedTimer elapsed;
    elapsed.start();
    QProcess probe;
    probe.start(QStringLiteral(HALVEX_NO_APPLICATION_PROBE), arguments);
    const bool finished = probe.waitForFinished((seconds + 10) * 1000);
    const qint64 ms = elapsed.elapsed();
    if (!finished) {
        probe.kill();
        probe.waitForFinished();
    }
    QVERIFY2(finished, "the wait did not return");
    QCOMPARE(probe.exitStatus(), QProcess::NormalExit);
    QCOMPARE(probe.exitCode(), 0);
    QVERIFY2(ms >= seconds * 1000, qPrintable(QStringLiteral("returned after %1 ms").arg(ms)));
    // Waiting asleep, not turning an empty event loop over and over.
    const qint64 processor = childProcessorMsecs() - processorBefore;
    QVERIFY2(processor < 500 + ms / 4, qPrintable(QStringLiteral("%1 ms of processor time").arg(processor)));
    if (detached)
        QTRY_VERIFY(QFileInfo::exists(started));
}

QTEST_GUILESS_MAIN(TestNoApplication)
#include "test_no_application.moc"
