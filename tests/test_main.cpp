#include "fake_tools.h"
#include "leftover_processes.h"
#include "private_mounts.h"
#include "shell_word.h"
#include "test_files.h"
#include "virtual_display.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include "shell_word.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <csignal>
#include <cstring>

#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <memory>

namespace {

// What a person's session hands the program, with a home of its own.
QProcessEnvironment programEnvironment(const QString &home)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"LC_ALL", "LC_MESSAGES", "LANGUAGE", "XDG_CONFIG_HOME", "XDG_DOCUMENTS_DIR",
                             "QML2_IMPORT_PATH", "QML_IMPORT_PATH"})
        environment.remove(QLatin1String(name));
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("LANG"), QStringLiteral("zh_CN.UTF-8"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return environment;
}

// The process exists and has not died yet (a zombie has).
bool running(const QByteArray &pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(QString::fromLatin1(pid)));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    return line.mid(line.lastIndexOf(')') + 2, 1) != "Z";
}

// The signal with which a thread traced by this one stops next, or 0 when
// it ends instead or does not stop within 30 s.
int stopSignal(pid_t thread)
{
    const QDeadlineTimer deadline(30000);
    while (!deadline.hasExpired()) {
        int status = 0;
        const pid_t result = ::waitpid(thread, &status, __WALL | WNOHANG);
        if (result < 0)
            return 0;
        if (result == thread)
            return WIFSTOPPED(status) ? WSTOPSIG(status) : 0;
        QThread::msleep(1);
    }
    return 0;
}

// Whether every thread of a process blocks `signal`; true once it has ended.
bool everyThreadHoldsBack(qint64 pid, int signal)
{
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QByteArray status = readFile(tasks.filePath(task + QStringLiteral("/status")));
        const int at = status.indexOf("\nSigBlk:");
        if (at < 0)
            continue; // ended meanwhile
        const quint64 blocked = status.mid(at + 8, status.indexOf('\n', at + 1) - at - 8)
                                    .trimmed().toULongLong(nullptr, 16);
        if (!(blocked & (quint64(1) << (signal - 1))))
            return false;
    }
    return true;
}

// A signal mask of /proc/<pid>/status ("SigIgn:", "SigCgt:"); bit n - 1 stands
// for signal n.
quint64 signalMask(qint64 pid, const QByteArray &field)
{
    for (const QByteArray &line : readFile(QStringLiteral("/proc/%1/status").arg(pid)).split('\n'))
        if (line.startsWith(field))
            return line.mid(field.size()).trimmed().toULongLong(nullptr, 16);
    return 0;
}

} // namespace

// The built program itself, started as a person starts it, with a home of its
// own and the offscreen platform. A preloaded probe prints the title of the
// window it shows and closes it.
class TestMain : public QObject
{
    Q_OBJECT

private slots:
    void program_showsTitleOrExitsWithMinusOne_data();
    void program_showsTitleOrExitsWithMinusOne();
    void program_endsItsChildrenWhenSignalled_data();
    void program_endsItsChildrenWhenSignalled();
    void program_writesNoFile_data();
    void program_writesNoFile();
};

void TestMain::program_showsTitleOrExitsWithMinusOne_data()
{
    QTest::addColumn<QByteArray>("languageFile");
    QTest::addColumn<bool>("brokenModule");
    QTest::addColumn<bool>("userDirsFifo");
    QTest::addColumn<bool>("osTypeFifo");
    QTest::addColumn<QString>("output");
    QTest::addColumn<int>("exitCode");
    QTest::newRow("English language file")
        << QByteArray("[System]\nLanguage=English\n") << false << false << false
        << "title: Hardware detection\n" << 0;
    QTest::newRow("no language file, Chinese locale")
        << QByteArray() << false << false << false << "title: 硬件检测\n" << 0;
    // The row components import this module; a copy that names a plug-in
    // which does not exist, found before the installed one, fails them.
    QTest::newRow("main document cannot be created") << QByteArray() << true << false << false << "" << -1;
    // Qt would open the desktop's folder list to find the documents folder,
    // where the language file is; a FIFO there would hold the start for good.
    QTest::newRow("FIFO as the desktop's folder list")
        << QByteArray("[System]\nLanguage=English\n") << false << true << false
        << "title: Hardware detection\n" << 0;
    // Read by the memory probe at start, before the window shows.
    QTest::newRow("FIFO as /etc/os-type")
        << QByteArray("[System]\nLanguage=English\n") << false << false << true
        << "title: Hardware detection\n" << 0;
}

void TestMain::program_showsTitleOrExitsWithMinusOne()
{
    QFETCH(QByteArray, languageFile);
    QFETCH(bool, brokenModule);
    QFETCH(bool, userDirsFifo);
    QFETCH(bool, osTypeFifo);
    QFETCH(QString, output);
    QFETCH(int, exitCode);
    QTemporaryDir home;
    if (!languageFile.isNull())
        writeFile(home.filePath(QStringLiteral("Documents/Corvelle/language_installed.ini")), languageFile);
    if (userDirsFifo)
        makeFifo(home.filePath(QStringLiteral(".config/user-dirs.dirs")));
    PrivateMounts mounts;
    if (osTypeFifo) {
        if (!PrivateMounts::available())
            QSKIP("needs root: a FIFO at /etc/os-type in a mount namespace of the test's own");
        QVERIFY2(mounts.makeWritable(QStringLiteral("/etc")), qPrintable(mounts.error()));
        makeFifo(QStringLiteral("/etc/os-type"));
    }
    if (brokenModule)
        writeFile(home.filePath(QStringLiteral("qml/QtGraphicalEffects/qmldir")),
                  "module QtGraphicalEffects\nplugin halvex_absent_plugin\n");

    QProcessEnvironment environment = programEnvironment(home.path());
    // The loader parts LD_PRELOAD at blanks and colons, which the build's
    // path may hold: the probe is preloaded through a link in a folder
    // without either.
    QTemporaryDir preloaded;
    const QString probe = preloaded.filePath(QStringLiteral("window_title_probe.so"));
    QVERIFY(QFile::link(QStringLiteral(HALVEX_WINDOW_TITLE_PROBE), probe));
    environment.insert(QStringLiteral("LD_PRELOAD"), probe);
    // Under AddressSanitizer its runtime must otherwise come first of all
    // libraries, before the preloaded probe. The program shows its window on
    // the offscreen platform, whose leaks only full unwinding can attribute
    // to the plug-in (support/qt_offscreen_leaks.cpp).
    environment.insert(QStringLiteral("ASAN_OPTIONS"),
                       environment.value(QStringLiteral("ASAN_OPTIONS"))
                           + QStringLiteral(":verify_asan_link_order=0"
                                            ":fast_unwind_on_malloc=0:malloc_context_size=24"));
    if (brokenModule)
        environment.insert(QStringLiteral("QML2_IMPORT_PATH"), home.filePath(QStringLiteral("qml")));

    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(HALVEX_PROGRAM), QStringList());
    const bool finished = program.waitForFinished(60000);
    if (!finished) {
        program.kill();
        program.waitForFinished();
    }
    const QByteArray log = program.readAllStandardError();
    QVERIFY2(finished, log.constData());
    QVERIFY2(program.exitStatus() == QProcess::NormalExit, log.constData());
    QCOMPARE(QString::fromUtf8(program.readAllStandardOutput()), output);
    // The status byte of the exit code, as a signed number.
    QCOMPARE(int(qint8(program.exitCode())), exitCode);
}

void TestMain::program_endsItsChildrenWhenSignalled_data()
{
    QTest::addColumn<int>("ignoredAtStart"); // 0: none
    QTest::addColumn<QList<int>>("sent");
    QTest::addColumn<bool>("burst"); // many more while the first is being handled
    QTest::addColumn<int>("endingSignal");
    QTest::addColumn<QByteArray>("helper"); // how the hung tool starts `sleep %1`
    const QByteArray sleep = "/bin/sleep %1";
    QTest::newRow("SIGTERM") << 0 << QList<int>{SIGTERM} << false << int(SIGTERM) << sleep;
    QTest::newRow("SIGINT") << 0 << QList<int>{SIGINT} << false << int(SIGINT) << sleep;
    QTest::newRow("SIGHUP") << 0 << QList<int>{SIGHUP} << false << int(SIGHUP) << sleep;
    QTest::newRow("SIGQUIT") << 0 << QList<int>{SIGQUIT} << false << int(SIGQUIT) << sleep;
    // Helpers that leave the tool's process group or session.
    QTest::newRow("SIGTERM, helper in a group of its own")
        << 0 << QList<int>{SIGTERM} << false << int(SIGTERM) << QByteArray("timeout 300 /bin/sleep %1");
    QTest::newRow("SIGTERM, helper in a session of its own")
        << 0 << QList<int>{SIGTERM} << false << int(SIGTERM) << QByteArray("setsid /bin/sleep %1");
    QTest::newRow("SIGTERM, helper two sessions down")
        << 0 << QList<int>{SIGTERM} << false << int(SIGTERM)
        << QByteArray("setsid sh -c 'setsid /bin/sleep %1 & wait'");
    // /proc shows the helper's parent as a zombie: its first thread has
    // ended, while the one that started the helper runs on.
    QTest::newRow("SIGTERM, helper of a process whose first thread has ended")
        << 0 << QList<int>{SIGTERM} << false << int(SIGTERM)
        << (shellWord(QStringLiteral(HALVEX_ZOMBIE_LED_PROBE)).toLocal8Bit() + " %1");
    // A service manager and then a person, or a script that repeats its kill:
    // the signals after the first reach the program's other thread (Qt's QML
    // loader) while the first is being handled.
    QTest::newRow("burst of SIGTERM") << 0 << QList<int>{SIGTERM} << true << int(SIGTERM) << sleep;
    QTest::newRow("burst of SIGINT") << 0 << QList<int>{SIGINT} << true << int(SIGINT) << sleep;
    // Started under nohup, the program must outlive its terminal.
    QTest::newRow("SIGHUP under nohup, then SIGTERM")
        << int(SIGHUP) << QList<int>{SIGHUP, SIGTERM} << false << int(SIGTERM) << sleep;
}

// Each child leads a session of its own: a hung tool and what it started,
// wherever that went, must not live on under init once the program is told to
// end, and the program must still end by the signal it was sent.
void TestMain::program_endsItsChildrenWhenSignalled()
{
    QFETCH(int, ignoredAtStart);
    QFETCH(QList<int>, sent);
    QFETCH(bool, burst);
    QFETCH(int, endingSignal);
    QFETCH(QByteArray, helper);
    QTemporaryDir home;
    const QString pidFile = home.filePath(QStringLiteral("tool-pids"));
    const QByteArray seconds = uniqueSleepSeconds();
    FakeTools tools;
    tools.script(QStringLiteral("lsblk"),
                 helper.replace("%1", seconds) + " & echo $$ $! > '" + QFile::encodeName(pidFile)
                     + "'; wait");
    // SIGQUIT's default action dumps core; none is wanted here.
    const rlimit noCore{0, 0};
    QCOMPARE(::setrlimit(RLIMIT_CORE, &noCore), 0);

    QProcess program;
    program.setProcessEnvironment(programEnvironment(home.path()));
    if (ignoredAtStart == SIGHUP) // nohup execs the program, which keeps its process id
        program.start(QStringLiteral("nohup"), {QStringLiteral(HALVEX_PROGRAM)});
    else
        program.start(QStringLiteral(HALVEX_PROGRAM), QStringList());
    QList<QByteArray> pids;
    // A failed case leaves nothing of the tool to later cases.
    const auto leftovers = qScopeGuard([&pids, &program, &seconds] {
        for (const QByteArray &pid : qAsConst(pids))
            if (running(pid))
                ::kill(pid_t(pid.toInt()), SIGKILL);
        killProcessesCarrying(seconds);
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished();
        }
    });
    QTRY_VERIFY_WITH_TIMEOUT(
        (pids = readFile(pidFile).trimmed().split(' ')).size() == 2, 60000);
    // The sleep itself, once every setsid on its way has run: before that
    // the helper is still in the tool's session, or between two programs.
    QTRY_VERIFY_WITH_TIMEOUT(!processesRunning("sleep", seconds).isEmpty(), 30000);

    // What the kernel holds as the program's dispositions, once its children run.
    const qint64 programId = program.processId();
    const quint64 ignored = signalMask(programId, "SigIgn:");
    const quint64 caught = signalMask(programId, "SigCgt:");
    for (const int signal : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) {
        const quint64 bit = quint64(1) << (signal - 1);
        QVERIFY2(bool(ignored & bit) == (signal == ignoredAtStart), strsignal(signal));
        QVERIFY2(bool(caught & bit) == (signal != ignoredAtStart), strsignal(signal));
    }

    if (burst) {
        // The main thread takes the first signal and is held at the first
        // instruction of its handler (as a debugger's single step holds it)
        // while the others reach the program's other thread (Qt's QML
        // loader): they must not end the program before the children.
        const int signal = sent.first();
        const pid_t mainThread = pid_t(programId);
        QCOMPARE(::ptrace(PTRACE_SEIZE, mainThread, nullptr, nullptr), 0L);
        ::kill(pid_t(programId), signal);
        QCOMPARE(stopSignal(mainThread), signal);
        QCOMPARE(::ptrace(PTRACE_SINGLESTEP, mainThread, nullptr, reinterpret_cast<void *>(long(signal))), 0L);
        QCOMPARE(stopSignal(mainThread), int(SIGTRAP));
        for (int i = 0; i < 100; ++i)
            ::kill(pid_t(programId), signal);
        // Until the other thread has taken one: it is then in the handler
        // itself, or their default action has ended the program.
        QTRY_VERIFY_WITH_TIMEOUT(everyThreadHoldsBack(programId, signal), 30000);
        ::ptrace(PTRACE_DETACH, mainThread, nullptr, nullptr);
    } else {
        for (const int signal : sent)
            ::kill(pid_t(programId), signal);
    }
    const bool finished =
        program.state() == QProcess::NotRunning || program.waitForFinished(30000);
    QVERIFY2(finished, "the program did not end");
    QCOMPARE(program.exitStatus(), QProcess::CrashExit);
    QCOMPARE(program.exitCode(), endingSignal); // Qt reports the signal's number
    // The kernel delivers the kill to the rest of the group asynchronously.
    for (const QByteArray &pid : pids)
        QTRY_VERIFY2_WITH_TIMEOUT(!running(pid), "the hung tool lives on", 10000);
    QTRY_VERIFY2_WITH_TIMEOUT(processesCarrying(seconds).isEmpty(), "the tool's helper lives on", 10000);
}

void TestMain::program_writesNoFile_data()
{
    QTest::addColumn<bool>("xServer");
    QTest::addColumn<bool>("driverCache");
    QTest::newRow("offscreen, software renderer") << false << false;
    // Only OpenGL links shader programs, which Qt and the driver would cache.
    QTest::newRow("X server, OpenGL") << true << false;
    // A driver that keeps a cache of its own, elsewhere, hands Qt program
    // binaries, which Qt would keep in the cache folder.
    QTest::newRow("X server, OpenGL, the driver's cache elsewhere") << true << true;
}

// The window runs for a few refreshes with every folder a program of the
// session writes to (its home, the cache, configuration, data, runtime and
// temporary folders, its working folder) empty and its own; they must stay
// empty.
void TestMain::program_writesNoFile()
{
    QFETCH(bool, xServer);
    QFETCH(bool, driverCache);
    QTemporaryDir root;
    QTemporaryDir driverCacheFolder;
    const QStringList places{QStringLiteral("cache"), QStringLiteral("config"),
                             QStringLiteral("data"),  QStringLiteral("home"),
                             QStringLiteral("run"),   QStringLiteral("tmp"),
                             QStringLiteral("work")};
    for (const QString &place : places)
        QVERIFY(QDir(root.path()).mkdir(place));
    // Qt takes a runtime folder that others may enter for none.
    QVERIFY(QFile::setPermissions(root.filePath(QStringLiteral("run")),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    QProcessEnvironment environment = programEnvironment(root.filePath(QStringLiteral("home")));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), root.filePath(QStringLiteral("cache")));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), root.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), root.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), root.filePath(QStringLiteral("run")));
    environment.insert(QStringLiteral("TMPDIR"), root.filePath(QStringLiteral("tmp")));
    // Whatever turns a cache off must come from the program itself.
    for (const char *name : {"QML_DISABLE_DISK_CACHE", "QML_DISK_CACHE_PATH",
                             "QT_DISABLE_SHADER_DISK_CACHE", "MESA_SHADER_CACHE_DISABLE",
                             "MESA_GLSL_CACHE_DISABLE", "MESA_SHADER_CACHE_DIR", "MESA_GLSL_CACHE_DIR"})
        environment.remove(QLatin1String(name));
    if (driverCache) {
        environment.insert(QStringLiteral("MESA_SHADER_CACHE_DISABLE"), QStringLiteral("false"));
        environment.insert(QStringLiteral("MESA_SHADER_CACHE_DIR"), driverCacheFolder.path());
    }
    std::unique_ptr<VirtualDisplay> display;
    if (xServer) {
        display.reset(new VirtualDisplay);
        if (display->name().isEmpty())
            QSKIP(qPrintable(display->failure()));
        environment.insert(QStringLiteral("DISPLAY"), display->name());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.remove(QStringLiteral("QT_QUICK_BACKEND"));
    }

    QProcess program;
    program.setProcessEnvironment(environment);
    program.setWorkingDirectory(root.filePath(QStringLiteral("work")));
    program.start(QStringLiteral(HALVEX_PROGRAM), QStringList());
    const auto end = qScopeGuard([&program] {
        program.kill();
        program.waitForFinished();
    });
    // Without a settings file every refresh warns once: the first refresh
    // comes before the first frame, two more show the window has run.
    QByteArray log;
    QTRY_VERIFY2_WITH_TIMEOUT(
        (log += program.readAllStandardError()).count("current server ip empty") >= 3
            || program.state() == QProcess::NotRunning,
        log.constData(), 60000);
    QVERIFY2(program.state() == QProcess::Running, log.constData());
    program.terminate();
    QVERIFY2(program.waitForFinished(30000), "the program did not end");

    QStringList found;
    QDirIterator entries(root.path(), QDir::AllEntries | QDir::Hidden | QDir::System
                                          | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
    while (entries.hasNext())
        found.append(QDir(root.path()).relativeFilePath(entries.next()));
    found.sort();
    QCOMPARE(found, places);
    if (driverCache)
        QVERIFY2(!QDir(driverCacheFolder.path()).isEmpty(), "the driver kept no cache of its own");
}

QTEST_GUILESS_MAIN(TestMain)
#include "test_main.moc"
