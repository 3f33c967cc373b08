/*
 * Checks the command runners start, startProc, execBashCmd and mySystem, and the process queries
 * getProcessCount, isProcessRunningOnLinux and killProcessByName. The runners run real shell
 * commands, which checks trimming of output, what goes to the log and how long, the working
 * directory, a zero time limit and that the child gets no controlling terminal. The queries run
 * against fake ps, pidof, kill and sudo from FakeTools that print recorded ps listings. Several
 * cases pass names that hold shell syntax or look like options and check that no marker file
 * appears and that the right process is found.
 */
#include "fake_tools.h"
#include "log_capture.h"
#include "named_process.h"
#include "process_utils.h"
#include "shell_word.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

class TestProcessUtils : public QObject
{
    Q_OBJECT

private slots:
    void start_returnsTrimmedStandardOutput_data();
    void start_returnsTrimmedStandardOutput();
    void start_logsStandardErrorOnly();
    void runners_logOutsideTextCut_data();
    void runners_logOutsideTextCut();
    void execBashCmd_letsTheCommandPrintWhatItLikes();
    void start_runsInExistingWorkDirOnly();
    void start_timeLimitZeroReturnsAtOnce();
    void startProc_missingProgramGivesEmptyTextAndItsLogLine();
    void runners_childCannotPromptForPassword_data();
    void runners_childCannotPromptForPassword();
    void processQueries_countMatchingLines_data();
    void processQueries_countMatchingLines();
    void processQueries_takeHostileNamesLiterally();
    void processQueries_findProcessNamedLikeAnOption();
    void killProcessByName_stopsWhenGoneAndGivesUpAfterTen_data();
    void killProcessByName_stopsWhenGoneAndGivesUpAfterTen();
    void mySystem_logsRawWaitStatus();
};

void TestProcessUtils::start_returnsTrimmedStandardOutput_data()
{
    QTest::addColumn<QString>("cmd");
    QTest::addColumn<QString>("expected");
    // Blanks, tabs and blank lines are trimmed from both ends of the output.
    QTest::newRow("word between blanks") << "printf '  \\n word \\t\\n\\n'" << "word";
    QTest::newRow("only blank lines") << "printf '\\n\\n  \\n'" << "";
    // Only the ends are trimmed; the inner line end and the blank before b stay.
    QTest::newRow("inner lines kept") << "printf 'a\\n b\\n'" << "a\n b";
    // The exit code does not matter; the output is still returned.
    QTest::newRow("failing command") << "echo out; exit 3" << "out";
    QTest::newRow("no such program") << "/nonexistent/program" << "";
    // The output is cut at the first zero byte, so "ab\0cd" gives "ab".
    QTest::newRow("zero byte ends the text") << "printf 'ab\\000cd'" << "ab";
}

void TestProcessUtils::start_returnsTrimmedStandardOutput()
{
    QFETCH(QString, cmd);
    QFETCH(QString, expected);
    QCOMPARE(start(cmd, -1, QString()), expected);
}

void TestProcessUtils::start_logsStandardErrorOnly()
{
    LogCapture log;
    QCOMPARE(start(QStringLiteral("echo oops >&2"), -1, QString()), QString());
    // Standard error reaches only the log line; the returned text is standard output alone.
    QVERIFY(log.contains(QtDebugMsg, QStringLiteral("[ start ] output = \"\" , error = \"oops\"")));
}

void TestProcessUtils::runners_logOutsideTextCut_data()
{
    QTest::addColumn<QString>("runner");
    QTest::addColumn<QString>("cmd");
    QTest::addColumn<QString>("expected");
    const QString lots(100000, QLatin1Char('a'));
    // Prints 100000 letters a with no line end.
    const QString print = QStringLiteral("head -c 100000 /dev/zero | tr '\\0' a");
    QTest::newRow("shell runner, standard output") << "start" << print << lots;
    QTest::newRow("shell runner, standard error") << "start" << print + " >&2" << QString();
    QTest::newRow("runner without a shell, standard output") << "startProc" << print << lots;
    QTest::newRow("runner without a shell, standard error") << "startProc" << print + " >&2" << QString();
}

// A tool's output may be of any size; its log line is not, however often the
// window runs the tool. The caller still gets the whole output.
void TestProcessUtils::runners_logOutsideTextCut()
{
    QFETCH(QString, runner);
    QFETCH(QString, cmd);
    QFETCH(QString, expected);
    LogCapture log;
    // startProc runs no shell of its own, so it is given sh -c to run the same command.
    const QString output = runner == QLatin1String("start")
        ? start(cmd, -1, QString())
        : startProc(QStringLiteral("sh"), {QStringLiteral("-c"), cmd}, -1, QString());
    QCOMPARE(output, expected);
    const QString head = QStringLiteral("[ %1 ] output =").arg(runner);
    bool found = false;
    for (const QString &line : log.lines(QtDebugMsg)) {
        if (!line.startsWith(head))
            continue;
        found = true;
        // Each of the two texts is cut at 8 KiB, and a note says how much is left out.
        QVERIFY2(line.size() < 2 * 8192 + 200, qPrintable(line.left(200)));
        // The cut text still shows the start of the output.
        QVERIFY(line.contains(QString(1000, QLatin1Char('a'))));
    }
    QVERIFY(found);
}

void TestProcessUtils::execBashCmd_letsTheCommandPrintWhatItLikes()
{
    QTemporaryDir dir;
    const QString marker = dir.filePath(QStringLiteral("ended"));
    LogCapture log;
    // Writes 64 MiB to each of standard output and standard error before it touches the marker, so
    // the marker exists only if the command could write all of it and run to its end.
    execBashCmd(QStringLiteral("head -c 67108864 /dev/zero; head -c 67108864 /dev/zero >&2; touch '%1'")
                    .arg(marker));
    QVERIFY2(QFile::exists(marker), "the command did not run to its end");
    QVERIFY(log.lines(QtCriticalMsg).isEmpty());
}

void TestProcessUtils::start_runsInExistingWorkDirOnly()
{
    QTemporaryDir dir;
    LogCapture log;
    // Compared with the canonical path, since the temporary directory may lie behind a symbolic
    // link.
    QCOMPARE(start(QStringLiteral("pwd"), -1, dir.path()), QDir(dir.path()).canonicalPath());
    QVERIFY(log.contains(QtDebugMsg, QStringLiteral("proc.workingDirectory =")));

    log.clear();
    // A working directory that does not exist is passed over: the command runs in the current
    // directory and no working-directory line is logged.
    QCOMPARE(start(QStringLiteral("pwd"), -1, dir.filePath(QStringLiteral("missing"))),
             QDir::currentPath());
    QVERIFY(!log.contains(QStringLiteral("proc.workingDirectory =")));
}

// The child's word would come after 30 s: a runner that waited for it would
// return it.
void TestProcessUtils::start_timeLimitZeroReturnsAtOnce()
{
    QCOMPARE(start(QStringLiteral("sleep 30; echo late"), 0, QString()), QString());
}

void TestProcessUtils::startProc_missingProgramGivesEmptyTextAndItsLogLine()
{
    LogCapture log;
    // A program that cannot start gives empty text and a log line in which both texts are empty.
    QCOMPARE(startProc(QStringLiteral("/nonexistent/program"), {}, -1, QString()), QString());
    QVERIFY(log.contains(QtDebugMsg, QStringLiteral("[ startProc ] output = \"\" , error = \"\"")));
}

void TestProcessUtils::runners_childCannotPromptForPassword_data()
{
    QTest::addColumn<QString>("runner");
    QTest::newRow("shell runner") << "start";
    QTest::newRow("system") << "mySystem";
}

// A fake sudo that wants a password reads it from the controlling terminal.
// The runner is started under script(1), which gives it a terminal of its own;
// the child must not see it, so the read fails at once instead of blocking.
void TestProcessUtils::runners_childCannotPromptForPassword()
{
    QFETCH(QString, runner);
    FakeTools tools;
    // The read from /dev/tty fails when the process has no controlling terminal, and then the fake
    // prints "refused".
    tools.script(QStringLiteral("sudo"),
                 "if read -r password < /dev/tty; then echo prompted; else echo refused; fi");
    const QString probe = QStringLiteral(HALVEX_TTY_PROBE);

    QProcess withTerminal;
    // script -q -e -c runs the probe on a fresh terminal and returns its exit code; the typescript
    // goes to /dev/null. The probe gets the runner's name and the command.
    withTerminal.start(QStringLiteral("script"),
                       {QStringLiteral("-qec"),
                        shellWord(probe) + QLatin1Char(' ') + runner + QStringLiteral(" 'sudo dmidecode'"),
                        QStringLiteral("/dev/null")});
    QVERIFY(withTerminal.waitForStarted());
    // Waits 10 s, then kills the child so that one blocked on the terminal does not outlive the
    // test.
    const bool finished = withTerminal.waitForFinished(10000);
    if (!finished)
        withTerminal.kill();
    QVERIFY2(finished, "the child waited for a password on the terminal");
    QVERIFY(withTerminal.readAllStandardOutput().contains("refused"));
}

void TestProcessUtils::processQueries_countMatchingLines_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("running");
    QTest::newRow("no process") << "Haldor" << 0 << false;
    QTest::newRow("one process") << "Pelloran" << 1 << true;
    QTest::newRow("three processes") << "Corvelle" << 3 << true;
    // getProcessCount ignores case, so CORVELLE counts all three processes, while
    // isProcessRunningOnLinux does not match it.
    QTest::newRow("only the count ignores case") << "CORVELLE" << 3 << false;
    // "--version" must be taken as a pattern to look for, not as an option of grep.
    QTest::newRow("name read as an option by grep") << "--version" << 0 << false;
    // grep would take each line of the name as a pattern, and an empty one
    // matches every line.
    QTest::newRow("empty name") << "" << 0 << false;
    // Although both lines name listed processes, a name holding a line end matches nothing.
    QTest::newRow("name holding a line end") << "Haldor\nCorvelle" << 0 << false;
    QTest::newRow("name ending in a line end") << "Haldor\n" << 0 << false;
}

void TestProcessUtils::processQueries_countMatchingLines()
{
    QFETCH(QString, name);
    QFETCH(int, count);
    QFETCH(bool, running);
    FakeTools tools;
    tools.script(QStringLiteral("ps"),
                 "case \"$1\" in -ef) exec /bin/cat '" HALVEX_FIXTURES "/ps/ef-clients.txt';;"
                 " *) exec /bin/cat '" HALVEX_FIXTURES "/ps/aux-clients.txt';; esac");
    QCOMPARE(getProcessCount(name), count);
    QCOMPARE(isProcessRunningOnLinux(name), running);
}

void TestProcessUtils::processQueries_takeHostileNamesLiterally()
{
    QTemporaryDir dir;
    const QString marker = dir.filePath(QStringLiteral("pwned"));
    FakeTools tools;
    tools.printFixture(QStringLiteral("ps"), QStringLiteral("ps/aux-clients.txt"));
    const QStringList hostile = {
        QStringLiteral("a'; touch %1; echo '").arg(marker),
        QStringLiteral("$(touch %1)").arg(marker),
        QStringLiteral("`touch %1`").arg(marker),
        QStringLiteral("x\" ; touch %1 ; \"").arg(marker),
    };
    // Every name goes through all three queries, the kill included, and the marker is checked
    // after each name.
    for (const QString &name : hostile) {
        QCOMPARE(getProcessCount(name), 0);
        QVERIFY(!isProcessRunningOnLinux(name));
        killProcessByName(name);
        QVERIFY2(!QFile::exists(marker), qPrintable(name));
    }
}

// A login shell's argv[0] begins with "-"; grep and pidof must take such a
// name as the pattern and the program name it is, not as their options.
void TestProcessUtils::processQueries_findProcessNamedLikeAnOption()
{
    const QString name = optionLikeProcessName();
    NamedProcess process(name);
    QVERIFY(process.isListed());
    FakeTools tools;
    tools.passThrough(QStringLiteral("sudo"));
    QCOMPARE(getProcessCount(name), 1);
    QVERIFY(isProcessRunningOnLinux(name));
    killProcessByName(name);
    QVERIFY2(process.endsKilled(), "the process was not killed");
}

void TestProcessUtils::killProcessByName_stopsWhenGoneAndGivesUpAfterTen_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("kills");
    QTest::newRow("not running") << "Haldor" << 0;
    // The fixture lists Corvelle and the fake kill removes nothing, so killing is tried ten times
    // and then given up.
    QTest::newRow("cannot be killed") << "Corvelle" << 10;
    QTest::newRow("name read as an option by grep") << "--version" << 0;
    QTest::newRow("empty name") << "" << 0;
    QTest::newRow("name holding a line end") << "Haldor\nCorvelle" << 0;
    // A trailing line end makes the name match nothing, so no kill is tried.
    QTest::newRow("name ending in a line end") << "Corvelle\n" << 0;
}

void TestProcessUtils::killProcessByName_stopsWhenGoneAndGivesUpAfterTen()
{
    QFETCH(QString, name);
    QFETCH(int, kills);
    QTemporaryDir dir;
    const QByteArray killLog = QFile::encodeName(dir.filePath(QStringLiteral("kills")));
    FakeTools tools;
    tools.printFixture(QStringLiteral("ps"), QStringLiteral("ps/ef-clients.txt"));
    tools.passThrough(QStringLiteral("sudo"));
    // pidof always gives three PIDs. Each call of kill appends its arguments as one line to the
    // kill log, so the log's line count is the number of kills.
    tools.script(QStringLiteral("pidof"), "echo 11409 11410 11411");
    tools.script(QStringLiteral("kill"), "echo \"$@\" >> '" + killLog + "'");

    killProcessByName(name);

    QFile log(QString::fromLocal8Bit(killLog));
    // No log file means kill was never called.
    const QByteArray recorded = log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
    QCOMPARE(recorded.count('\n'), kills);
    if (kills > 0)
        QVERIFY(recorded.startsWith("-9 11409 11410 11411\n"));
}

void TestProcessUtils::mySystem_logsRawWaitStatus()
{
    LogCapture log;
    mySystem(QStringLiteral("exit 1"));
    // mySystem logs the raw wait status, not the exit code: exit 1 is 1 << 8 = 256.
    QVERIFY(log.contains(QtDebugMsg, QStringLiteral("And the result is 256")));
}

QTEST_GUILESS_MAIN(TestProcessUtils)
#include "test_process_utils.moc"
