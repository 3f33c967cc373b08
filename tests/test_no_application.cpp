#include "descriptor_listing.h"
#include "test_files.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

namespace {

// The fields of /proc/<pid>/stat after the name: state, parent, group, session, ...
QList<QByteArray> statFields(const QByteArray &stat)
{
    return stat.mid(stat.lastIndexOf(')') + 2).split(' ');
}

// The processes whose parent is `pid`, zombies among them.
QList<QByteArray> childrenOf(qint64 pid)
{
    QList<QByteArray> children;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        const QList<QByteArray> fields = statFields(readFile(QStringLiteral("/proc/%1/stat").arg(entry)));
        if (fields.size() > 1 && fields.at(1).toLongLong() == pid)
            children.append(entry.toLatin1());
    }
    return children;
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
    void startDetached_leavesItsCommandOnItsOwnWithItsStreamsAlone();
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

// The program holds a file open without close-on-exec while it starts a
// command detached, split by Qt's rules for one text. The command must get the
// words as Qt splits them and no descriptor beyond its three streams, must
// belong to nobody in the program (no zombie is left to it, and it is in a
// session of its own) and must go on after the program has ended.
void TestNoApplication::startDetached_leavesItsCommandOnItsOwnWithItsStreamsAlone()
{
    QTemporaryDir dir;
    const QString held = dir.filePath(QStringLiteral("held"));
    writeFile(held, "held");
    const QString go = dir.filePath(QStringLiteral("go"));
    const QString script = QStringLiteral(
        "printf '%s|' \"$0\" \"$1\" > %1/words; ls -l /proc/self/fd > %1/descriptors;"
        " i=0; until [ -e %2 ] || [ $i -ge 1200 ]; do sleep 0.05; i=$((i+1)); done;"
        " cat /proc/$$/stat > %1/stat")
                               .arg(dir.path(), go);
    // Blanks separate, double quotes group, three double quotes are one literal.
    const QString command = QStringLiteral("sh -c \"%1\" first \"say \"\"\"hi\"\"\" now\"")
                                .arg(QString(script).replace(QLatin1Char('"'), QLatin1String("\"\"\"")));

    // The probe waits far longer than the checks take; then it is killed, as
    // a program may end at any time after the start.
    QProcess probe;
    probe.start(QStringLiteral(HALVEX_NO_APPLICATION_PROBE),
                {QStringLiteral("startDetached"), QStringLiteral("60"), command, held});
    QVERIFY(probe.waitForStarted());
    const auto end = qScopeGuard([&probe] {
        probe.kill();
        probe.waitForFinished();
    });
    const qint64 probeId = probe.processId();
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(dir.filePath(QStringLiteral("descriptors"))).size() > 0, 30000);
    // The command's starter ends at once; a zombie of it would stay for the
    // whole wait.
    QTRY_VERIFY2_WITH_TIMEOUT(childrenOf(probeId).isEmpty(), "a child of the program is left", 30000);
    QCOMPARE(probe.state(), QProcess::Running);
    probe.kill();
    QVERIFY(probe.waitForFinished(30000));

    QCOMPARE(readFile(dir.filePath(QStringLiteral("words"))), QByteArray("first|say \"hi\" now|"));
    const QByteArray descriptors = readFile(dir.filePath(QStringLiteral("descriptors")));
    QVERIFY2(descriptors.contains(" 1 -> " + QFile::encodeName(dir.filePath(QStringLiteral("descriptors")))),
             descriptors.constData());
    QVERIFY2(!descriptors.contains(QFile::encodeName(held)), descriptors.constData());
    const QList<QByteArray> foreign = descriptorsBeyondTheStreams(descriptors);
    QVERIFY2(foreign.isEmpty(), foreign.value(0).constData());

    writeFile(go, QByteArray());
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(dir.filePath(QStringLiteral("stat"))).size() > 0, 30000);
    const QList<QByteArray> fields = statFields(readFile(dir.filePath(QStringLiteral("stat"))));
    QVERIFY(fields.size() > 3);
    QVERIFY(fields.at(2).toLongLong() != qint64(::getpgrp()));
    QVERIFY(fields.at(3).toLongLong() != qint64(::getsid(0)));
}

QTEST_GUILESS_MAIN(TestNoApplication)
#include "test_no_application.moc"
