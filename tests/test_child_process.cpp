#include "child_process.h"
#include "descendant_kill.h"
#include "process_directory.h"
#include "descriptor.h"
#include "descriptor_listing.h"
#include "fake_tools.h"
#include "leftover_processes.h"
#include "log_capture.h"
#include "reviving_tree.h"
#include "shell_word.h"

#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <thread>

#include <fcntl.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The process exists and has not died yet (a zombie has).
bool running(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    return line.mid(line.lastIndexOf(')') + 2, 1) != "Z";
}

// Shares the calling thread's processor with a thread that never sleeps, as on
// a loaded machine; children started meanwhile inherit that one processor. A
// short child then often runs to its end before its starter gets the
// processor back.
class BusyNeighbour
{
public:
    BusyNeighbour()
    {
        sched_getaffinity(0, sizeof m_allowed, &m_allowed);
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(sched_getcpu(), &one);
        sched_setaffinity(0, sizeof one, &one);
        // A new thread starts with its creator's processors.
        m_spinner = std::thread([this] {
            while (!m_stop.load(std::memory_order_relaxed)) {
            }
        });
    }
    ~BusyNeighbour()
    {
        m_stop = true;
        m_spinner.join();
        sched_setaffinity(0, sizeof m_allowed, &m_allowed);
    }
    BusyNeighbour(const BusyNeighbour &) = delete;
    BusyNeighbour &operator=(const BusyNeighbour &) = delete;

private:
    cpu_set_t m_allowed;
    std::atomic<bool> m_stop{false};
    std::thread m_spinner;
};

} // namespace

class TestChildProcess : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void runChildProcess_reportsWhatBecameOfTheChild_data();
    void runChildProcess_reportsWhatBecameOfTheChild();
    void runChildProcess_boundsBothStreamsTogether();
    void runChildProcess_dropsOutputNobodyReads();
    void runChildProcess_endsAChildPastItsLimitWithWhatItStarted();
    void runChildProcess_endsEveryHelperOfAChildItKills_data();
    void runChildProcess_endsEveryHelperOfAChildItKills();
    void runChildProcess_childGetsNoDescriptorOfTheProgram();
    void runChildProcess_neverCallsACutRunFinished_data();
    void runChildProcess_neverCallsACutRunFinished();
    void runChildProcess_keepsTheLastBytesOfEveryShortChild_data();
    void runChildProcess_keepsTheLastBytesOfEveryShortChild();
    void killWithDescendants_leavesNothingOfARevivingTree();
    void killWithDescendants_signalsNoProcessThatTookAHeldId();
    void mayRunAgain_readsAVforkParentByItsPendingStop_data();
    void mayRunAgain_readsAVforkParentByItsPendingStop();
};

// As network libraries do; children must not inherit it.
void TestChildProcess::initTestCase()
{
    std::signal(SIGPIPE, SIG_IGN);
}

void TestChildProcess::runChildProcess_reportsWhatBecameOfTheChild_data()
{
    QTest::addColumn<QStringList>("command");
    QTest::addColumn<int>("msecs");
    QTest::addColumn<bool>("started");
    QTest::addColumn<bool>("finished");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("standardOutput");
    QTest::addColumn<QByteArray>("standardError");
    const QByteArray lots(1 << 20, 'o');
    const QByteArray moreLots(1 << 20, 'e');
    // A wait status is the exit code shifted by eight bits, or the signal's number.
    QTest::newRow("exit code 1")
        << QStringList{"sh", "-c", "echo out; echo err >&2; exit 1"} << 10000 << true << true
        << 256 << QByteArray("out\n") << QByteArray("err\n");
    QTest::newRow("no such program")
        << QStringList{"/nonexistent/program"} << 10000 << false << false << -1 << QByteArray()
        << QByteArray();
    QTest::newRow("not on the search path")
        << QStringList{"halvex-no-such-tool"} << 10000 << false << false << -1 << QByteArray()
        << QByteArray();
    // Each stream is far larger than a pipe holds: a runner that waits on one
    // while the child is stuck writing the other never ends.
    QTest::newRow("lots on both streams")
        << QStringList{"sh", "-c",
                       "head -c 1048576 /dev/zero | tr '\\0' e >&2;"
                       " head -c 1048576 /dev/zero | tr '\\0' o"}
        << 10000 << true << true << 0 << lots << moreLots;
    // With SIGPIPE ignored, yes would see a failed write and complain.
    QTest::newRow("pipeline ended by SIGPIPE")
        << QStringList{"sh", "-c", "yes | head -n 1"} << 10000 << true << true << 0
        << QByteArray("y\n") << QByteArray();
    // The limit is far beyond what the shell needs to print, even on a
    // loaded machine with a cold cache: what it printed is then always in.
    QTest::newRow("past the limit")
        << QStringList{"sh", "-c", "echo early; exec sleep 300"} << 10000 << true << false << 9
        << QByteArray("early\n") << QByteArray();
    // A tool that prints without end must not take the program's memory:
    // past 4 MiB it is ended as at its time limit, and what was read is kept.
    // (These print 64 MiB and then hang, so that a runner without the bound
    // fails them at the time limit instead of filling the machine's memory.)
    const int bound = 4 << 20;
    QByteArray yes;
    while (yes.size() < bound)
        yes += "y\n";
    QTest::newRow("endless standard output")
        << QStringList{"sh", "-c", "yes | head -c 67108864; exec sleep 300"} << 60000 << true << false << 9 << yes << QByteArray();
    QTest::newRow("endless standard error")
        << QStringList{"sh", "-c", "yes | head -c 67108864 >&2; exec sleep 300"} << 60000 << true << false << 9 << QByteArray()
        << yes;
    // Exactly the bound is no excess: the child ends of itself.
    QTest::newRow("output as large as the bound")
        << QStringList{"sh", "-c", "yes | head -c 4194304"} << 60000 << true << true << 0 << yes
        << QByteArray();
    // A child that closes its streams at the bound and lives on: their end
    // is no excess either. It lives until its runner has closed its end of
    // the output pipe, which the runner does once it has seen the end.
    QTest::newRow("output as large as the bound, streams closed before the end")
        << QStringList{"sh", "-c",
                       "pipe=$(readlink /proc/$$/fd/1); yes | head -c 4194304; exec >&- 2>&-;"
                       " while ls -l /proc/$PPID/fd | grep -qF \"$pipe\"; do sleep 0.01; done"}
        << 60000 << true << true << 0 << yes << QByteArray();
    // The runner holds the termination signals back while it starts a child;
    // the child must not inherit that.
    QTest::newRow("signal its starter held back")
        << QStringList{"sh", "-c", "kill -TERM $$; echo survived"} << 10000 << true << true
        << int(SIGTERM) << QByteArray() << QByteArray();
    // A job the command leaves in the background keeps the pipes open; the
    // command itself has ended all the same. The job holds them until the
    // runner has closed its end, so that a runner waiting for them meets its
    // limit however fast or slow the command was.
    QTest::newRow("background job holds the pipes")
        << QStringList{"sh", "-c",
                       "pipe=$(readlink /proc/$$/fd/1);"
                       " (while ls -l /proc/$PPID/fd | grep -qF \"$pipe\"; do sleep 0.01; done) &"
                       " echo done"}
        << 60000 << true << true << 0 << QByteArray("done\n") << QByteArray();
}

void TestChildProcess::runChildProcess_reportsWhatBecameOfTheChild()
{
    QFETCH(QStringList, command);
    QFETCH(int, msecs);
    const ChildRun run = runChildProcess(command.first(), command.mid(1), msecs);
    QTEST(run.started, "started");
    QTEST(run.finished, "finished");
    QTEST(run.status, "status");
    QTEST(run.standardOutput, "standardOutput");
    QTEST(run.standardError, "standardError");
}

// The bound holds for both streams together; which of them fills faster is
// the scheduler's choice.
void TestChildProcess::runChildProcess_boundsBothStreamsTogether()
{
    const ChildRun run = runChildProcess(QStringLiteral("sh"),
                                         {QStringLiteral("-c"), QStringLiteral("yes | head -c 67108864 >&2 & yes | head -c 67108864; exec sleep 300")},
                                         60000);
    QVERIFY(!run.finished);
    QCOMPARE(run.standardOutput.size() + run.standardError.size(), 4 << 20);
    for (const QByteArray &stream : {run.standardOutput, run.standardError})
        QVERIFY(QByteArray("y\n").repeated(stream.size() / 2 + 1).startsWith(stream));
}

// A command whose output nobody reads may print more than the bound and still
// run to its end.
void TestChildProcess::runChildProcess_dropsOutputNobodyReads()
{
    const ChildRun run = runChildProcess(
        QStringLiteral("sh"),
        {QStringLiteral("-c"), QStringLiteral("head -c 67108864 /dev/zero; head -c 67108864 /dev/zero >&2")},
        60000, QString(), ChildStreams::Discarded);
    QVERIFY(run.finished);
    QCOMPARE(run.status, 0);
    QVERIFY(run.standardOutput.isEmpty() && run.standardError.isEmpty());
}

// The fake tool starts a sleep of its own and waits for it; past the limit
// both must be gone: the tool reaped (not even a zombie), the sleep killed
// instead of living on under init.
void TestChildProcess::runChildProcess_endsAChildPastItsLimitWithWhatItStarted()
{
    QTemporaryDir dir;
    const QByteArray pidFile = QFile::encodeName(dir.filePath(QStringLiteral("pids")));
    FakeTools tools;
    tools.script(QStringLiteral("hung-tool"),
                 "/bin/sleep 300 & echo $$ $! > '" + pidFile + "'; wait");

    // Long enough for the tool to have written its pids on any machine.
    const ChildRun run = runChildProcess(QStringLiteral("hung-tool"), {}, 10000);
    QVERIFY(run.started);
    QVERIFY(!run.finished);

    QFile pids(QString::fromLocal8Bit(pidFile));
    QVERIFY(pids.open(QIODevice::ReadOnly));
    const QList<QByteArray> ids = pids.readAll().trimmed().split(' ');
    QCOMPARE(ids.size(), 2);
    const qint64 tool = ids.at(0).toLongLong();
    const qint64 sleep = ids.at(1).toLongLong();
    QVERIFY2(!QFile::exists(QStringLiteral("/proc/%1").arg(tool)), "the tool was not reaped");
    // The kernel delivers the kill to the rest of the group asynchronously.
    QTRY_VERIFY2_WITH_TIMEOUT(!running(sleep), "the tool's sleep lives on", 5000);
}

void TestChildProcess::runChildProcess_endsEveryHelperOfAChildItKills_data()
{
    QTest::addColumn<QString>("helpers"); // shell commands that start `sleep %1` one way or another
    QTest::addColumn<QString>("then");    // what the command does once they run
    QTest::addColumn<int>("msecs");
    QTest::addColumn<bool>("finished");
    QTest::addColumn<int>("sleeps"); // how many `sleep %1` run once all have started
    QTest::addColumn<int>("left");   // processes carrying %1 that run on afterwards
    const QString hang = QStringLiteral("exec sleep 300");
    const QString flood = QStringLiteral("yes | head -c 67108864; exec sleep 300");
    // timeout puts itself and its command in a process group of their own.
    QTest::newRow("helper in a group of its own, at the limit")
        << "timeout 300 sleep %1 &" << hang << 10000 << false << 1 << 0;
    QTest::newRow("helper in a session of its own, at the limit")
        << "setsid sleep %1 &" << hang << 10000 << false << 1 << 0;
    // Its parent, a subshell, has ended: no parent links it to the child any
    // more, only the session the child leads.
    QTest::newRow("orphaned helper in a group of its own, at the limit")
        << "(timeout 300 sleep %1 &)" << hang << 10000 << false << 1 << 0;
    QTest::newRow("helper two sessions down, at the limit")
        << "setsid sh -c 'setsid sleep %1 & wait' &" << hang << 10000 << false << 1 << 0;
    // /proc shows the helper's parent as a zombie: its first thread has
    // ended, while the one that started the helper runs on.
    QTest::newRow("helper of a process whose first thread has ended, at the limit")
        << shellWord(QStringLiteral(HALVEX_ZOMBIE_LED_PROBE)) + QStringLiteral(" %1 &") << hang
        << 10000 << false << 1 << 0;
    QTest::newRow("helper in a session of its own, at the output bound")
        << "setsid sleep %1 &" << flood << 60000 << false << 1 << 0;
    // A command may start daemons on purpose; once it has ended of itself,
    // nothing is killed: not the first sleep, timeout and its sleep, nor the
    // last sleep.
    QTest::newRow("helpers of a command that ended of itself")
        << "sleep %1 & timeout 300 sleep %1 & setsid sleep %1 &" << "exit 0" << 10000 << true << 3 << 4;
}

// The child runs until its helpers have started, says so and goes on. A child
// that is killed must take every one of them with it, whatever group or
// session they moved to; one that ended of itself leaves them running.
void TestChildProcess::runChildProcess_endsEveryHelperOfAChildItKills()
{
    QFETCH(QString, helpers);
    QFETCH(QString, then);
    QFETCH(int, msecs);
    QFETCH(bool, finished);
    QFETCH(int, sleeps);
    QFETCH(int, left);
    const QByteArray seconds = uniqueSleepSeconds();
    const auto leftovers = qScopeGuard([&seconds] { killProcessesCarrying(seconds); });
    const QString commandLine =
        helpers.arg(QString::fromLatin1(seconds))
        + QStringLiteral("\nuntil [ \"$(pgrep -cxf 'sleep %1')\" -ge %2 ]; do sleep 0.01; done;"
                         " echo ready; %3")
              .arg(QString::fromLatin1(seconds), QString::number(sleeps), then);

    const ChildRun run = runChildProcess(QStringLiteral("sh"), {QStringLiteral("-c"), commandLine}, msecs);
    QVERIFY2(run.standardOutput.startsWith("ready\n"), "the helpers did not start in time");
    QCOMPARE(run.finished, finished);
    if (left > 0) {
        const QList<qint64> daemons = processesCarrying(seconds);
        QCOMPARE(daemons.size(), left);
        for (const qint64 daemon : daemons)
            QVERIFY2(runsUntouched(daemon), "a daemon of an ended command was stopped or killed");
        return;
    }
    // The kernel delivers SIGKILL asynchronously.
    QTRY_VERIFY2_WITH_TIMEOUT(processesCarrying(seconds).isEmpty(), "a helper lives on", 10000);
}

// A library may open a file without close-on-exec; the child must not hold it
// (it could keep a device busy or a deleted file's space), nor any pipe of
// the runner's beyond its own three streams.
void TestChildProcess::runChildProcess_childGetsNoDescriptorOfTheProgram()
{
    QTemporaryDir dir;
    const QByteArray held = QFile::encodeName(dir.filePath(QStringLiteral("held")));
    const int fd = ::open(held.constData(), O_WRONLY | O_CREAT, 0600);
    QVERIFY(fd >= 0);
    const ChildRun run = runChildProcess(QStringLiteral("sh"),
                                         {QStringLiteral("-c"), QStringLiteral("ls -l /proc/self/fd")},
                                         10000);
    ::close(fd);

    QVERIFY(run.finished);
    QVERIFY2(run.standardOutput.contains(" 1 -> pipe:"), run.standardOutput.constData());
    QVERIFY2(!run.standardOutput.contains(held), run.standardOutput.constData());
    // Beyond 0, 1 and 2, ls holds only the directory it lists.
    const QList<QByteArray> foreign = descriptorsBeyondTheStreams(run.standardOutput);
    QVERIFY2(foreign.isEmpty(), foreign.value(0).constData());
}

void TestChildProcess::runChildProcess_neverCallsACutRunFinished_data()
{
    QTest::addColumn<int>("printed");
    QTest::addColumn<bool>("finished");
    QTest::addColumn<bool>("endSeenFirst");
    QTest::addColumn<int>("runs");
    const int bound = 4 << 20;
    // As the scheduler has it: the end is often, not always, seen first.
    QTest::newRow("one byte past the bound") << bound + 1 << false << false << 100;
    QTest::newRow("a thousand bytes past the bound") << bound + 1000 << false << false << 100;
    QTest::newRow("exactly the bound") << bound << true << false << 100;
    // Made so on every run, however loaded the machine.
    QTest::newRow("one byte past the bound, end seen first") << bound + 1 << false << true << 3;
    QTest::newRow("a thousand bytes past the bound, end seen first")
        << bound + 1000 << false << true << 3;
    QTest::newRow("exactly the bound, end seen first") << bound << true << true << 3;
}

namespace {

// Perl that makes its output pipe as large as it may (1 MiB), writes all it
// prints at once and ends: its end is then often seen while the pipe still
// holds the last MiB.
QString writerAtOnce(int printed)
{
    return QStringLiteral("fcntl(STDOUT, 1031, 1 << 20) or die $!;"
                          " syswrite(STDOUT, 'y' x %1) == %1 or die $!;")
        .arg(printed);
}

// Perl that makes the same end certain: it writes all but the last MiB and
// waits until its runner has read that; then it stops the runner's process
// (this test), fills the pipe with the last MiB and ends. A helper of its own
// lets the runner go on once the writer is dead, so that the runner finds the
// end and at most one read of what the pipe holds before it. Each wait gives
// up after 60 s, so that nothing hangs if the machine does not play along.
QString writerEndingFirst(int printed)
{
    return QStringLiteral(
               "use POSIX (); my $mib = 1 << 20; my $first = %1 - $mib;"
               " my $runner = getppid; my $writer = $$; my $until = time + 60;"
               " sub state_of { open(my $f, '<', \"/proc/$_[0]/stat\") or return 'gone';"
               " my $l = <$f>; $l =~ /.*\\) (\\S)/ ? $1 : 'gone' }"
               " sub pending { my $n = pack('i', 0); ioctl(STDOUT, 0x541B, $n) or die $!; unpack('i', $n) }"
               " sub pause_briefly { select(undef, undef, undef, 0.001) }"
               " fcntl(STDOUT, 1031, $mib) or die $!;"
               " syswrite(STDOUT, 'y' x $first) == $first or die $!;"
               " pause_briefly() while pending() > 0 && time < $until;"
               " my $helper = fork // die $!;"
               " if ($helper == 0) { close STDIN; close STDOUT; close STDERR;"
               " pause_briefly() until state_of($writer) =~ /^(Z|gone)$/ || time > $until;"
               " kill 'CONT', $runner; POSIX::_exit(0) }"
               " kill 'STOP', $runner;"
               " sub stopped { opendir(my $d, \"/proc/$runner/task\") or return 1;"
               " for my $t (grep { /^\\d+$/ } readdir $d) { return 0 if state_of(\"$runner/task/$t\") !~ /^[tT]|gone$/ } 1 }"
               " pause_briefly() until stopped() || time > $until;"
               " syswrite(STDOUT, 'y' x $mib) == $mib or die $!;")
        .arg(printed);
}

} // namespace

// A child's end seen while the pipe still holds more than is kept must not
// decide whether bytes were cut: what is left there decides.
void TestChildProcess::runChildProcess_neverCallsACutRunFinished()
{
    QFETCH(int, printed);
    QFETCH(bool, finished);
    QFETCH(bool, endSeenFirst);
    QFETCH(int, runs);
    const int bound = 4 << 20;
    const QString writer = endSeenFirst ? writerEndingFirst(printed) : writerAtOnce(printed);
    int misjudged = 0;
    LogCapture log;
    for (int i = 0; i < runs; ++i) {
        const ChildRun run =
            runChildProcess(QStringLiteral("perl"), {QStringLiteral("-e"), writer}, 120000);
        QVERIFY2(run.standardError.isEmpty(), run.standardError.constData());
        QCOMPARE(run.standardOutput, QByteArray(std::min(printed, bound), 'y'));
        if (run.finished != finished)
            ++misjudged;
    }
    QVERIFY2(misjudged == 0,
             qPrintable(QStringLiteral("%1 of %2 runs misjudged").arg(misjudged).arg(runs)));
    // A caller of the shell runner gets only the text: the log says it was cut.
    const QStringList warnings = log.lines(QtWarningMsg);
    QCOMPARE(warnings.size(), finished ? 0 : runs);
    for (const QString &warning : warnings)
        QVERIFY2(warning.contains(QLatin1String("\"perl\"")) && warning.contains(QString::number(bound)),
                 qPrintable(warning));
}

void TestChildProcess::runChildProcess_keepsTheLastBytesOfEveryShortChild_data()
{
    QTest::addColumn<QString>("commandLine");
    QTest::addColumn<QByteArray>("standardOutput");
    QTest::addColumn<QByteArray>("standardError");
    QTest::newRow("standard output only") << "echo out" << QByteArray("out\n") << QByteArray();
    QTest::newRow("standard error only") << "echo err >&2" << QByteArray() << QByteArray("err\n");
}

// A short child on a busy processor has often written its bytes and ended
// before the runner first looks at its pipes; what it wrote is then still in
// them after it has been reaped. Not every run meets that, so one run proves
// nothing: many must all come back whole.
void TestChildProcess::runChildProcess_keepsTheLastBytesOfEveryShortChild()
{
    QFETCH(QString, commandLine);
    QFETCH(QByteArray, standardOutput);
    QFETCH(QByteArray, standardError);
    const BusyNeighbour neighbour;
    const int runs = 300;
    int incomplete = 0;
    for (int i = 0; i < runs; ++i) {
        const ChildRun run =
            runChildProcess(QStringLiteral("sh"), {QStringLiteral("-c"), commandLine}, 10000);
        QVERIFY(run.finished);
        if (run.standardOutput != standardOutput || run.standardError != standardError)
            ++incomplete;
    }
    QVERIFY2(incomplete == 0,
             qPrintable(QStringLiteral("%1 of %2 runs lost bytes").arg(incomplete).arg(runs)));
}

// The forker of the tree is continued after the sweep's stop, by its own
// timers (through the kernel, whoever runs) and by a process of the tree, and
// then forks helpers into sessions of their own: a sweep that does not stop
// again what was continued, and look once more for its children, ends while
// the forker forks, and the helpers forked then outlive it. Each of several
// trees must end whole.
void TestChildProcess::killWithDescendants_leavesNothingOfARevivingTree()
{
    for (int tree = 0; tree < 6; ++tree) {
        RevivingTree reviving;
        QVERIFY2(reviving.isReady(), "the tree did not start");
        const pid_t leader = reviving.leader();
        killWithDescendants(&leader, 1);
        QVERIFY2(reviving.endsWhole(),
                 qPrintable(QStringLiteral("%1 processes of tree %2 outlived the sweep")
                                .arg(reviving.survivors())
                                .arg(tree)));
    }
}

// A held process ends in the middle of the sweep, and its id passes to a
// process outside the tree, forced in a pid namespace of the probe's own: the
// sweep must neither stop nor kill that newcomer.
void TestChildProcess::killWithDescendants_signalsNoProcessThatTookAHeldId()
{
    QProcess probe;
    probe.start(QStringLiteral("unshare"),
                {QStringLiteral("--user"), QStringLiteral("--map-root-user"), QStringLiteral("--pid"),
                 QStringLiteral("--fork"), QStringLiteral("--mount-proc"),
                 QStringLiteral(HALVEX_PID_REUSE_PROBE)});
    QVERIFY(probe.waitForStarted());
    const bool finished = probe.waitForFinished(60000);
    if (!finished)
        probe.kill();
    QVERIFY2(finished, "the probe hung");
    const QByteArray said = probe.readAllStandardOutput().trimmed();
    if (said.isEmpty() && probe.exitCode() != 0)
        QSKIP(qPrintable(QStringLiteral("needs user and pid namespaces of the test's own: %1")
                             .arg(QString::fromLocal8Bit(probe.readAllStandardError().trimmed()))));
    QCOMPARE(said, QByteArray("untouched"));
}

void TestChildProcess::mayRunAgain_readsAVforkParentByItsPendingStop_data()
{
    QTest::addColumn<bool>("continued");
    QTest::addColumn<bool>("mayRun");
    QTest::newRow("stopped by the sweep") << false << false;
    QTest::newRow("continued after the stop") << true << true;
}

// A parent waits uninterruptibly while its vfork child runs, and a stop sent
// to it stays pending. Held by the sweep, it meets that stop before it runs
// again; continued meanwhile, it runs, and may fork, as soon as the child is
// gone, so the sweep must stop it again.
void TestChildProcess::mayRunAgain_readsAVforkParentByItsPendingStop()
{
    QFETCH(bool, continued);
    QFETCH(bool, mayRun);
    const pid_t parent = ::fork();
    if (parent == 0) {
        ::setpgid(0, 0); // so that its vfork child goes with it
        if (::vfork() == 0)
            for (;;)
                ::pause();
        ::_exit(0);
    }
    QVERIFY(parent > 0);
    const auto reaped = qScopeGuard([parent] {
        ::kill(-parent, SIGKILL);
        ::kill(parent, SIGKILL);
        ::waitpid(parent, nullptr, 0);
    });
    const QString proc = QStringLiteral("/proc/%1/").arg(parent);
    const auto field = [&proc](const char *file, const QByteArray &name) {
        QFile text(proc + QLatin1String(file));
        if (!text.open(QIODevice::ReadOnly))
            return QByteArray();
        for (const QByteArray &line : text.readAll().split('\n'))
            if (line.startsWith(name + ":\t"))
                return line.mid(name.size() + 2);
        return QByteArray();
    };
    const auto stopPending = [&field] {
        return (field("status", "ShdPnd").toULongLong(nullptr, 16) >> (SIGSTOP - 1) & 1) != 0;
    };
    QTRY_VERIFY2_WITH_TIMEOUT(field("status", "State").startsWith('D'),
                              "the parent does not wait for its vfork child", 10000);
    ::kill(parent, SIGSTOP);
    QTRY_VERIFY_WITH_TIMEOUT(stopPending(), 10000);
    if (continued) {
        ::kill(parent, SIGCONT);
        QTRY_VERIFY_WITH_TIMEOUT(!stopPending(), 10000);
    }
    QVERIFY(field("status", "State").startsWith('D'));

    const Descriptor process(::open(QFile::encodeName(proc).constData(),
                                    O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    QVERIFY(process.get() >= 0);
    QCOMPARE(mayRunAgain(process.get()), mayRun);
}

QTEST_GUILESS_MAIN(TestChildProcess)
#include "test_child_process.moc"
