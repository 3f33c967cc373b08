#include "fake_tools.h"
#include "private_mounts.h"
#include "test_files.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

#include <sys/resource.h>

namespace {

// What a person's session hands the program, with a home of its own.
QProcessEnvironment programEnvironment(const QTemporaryDir &home)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"LC_ALL", "LC_MESSAGES", "LANGUAGE", "XDG_CONFIG_HOME", "XDG_DOCUMENTS_DIR",
                             "QML2_IMPORT_PATH", "QML_IMPORT_PATH"})
        environment.remove(QLatin1String(name));
    environment.insert(QStringLiteral("HOME"), home.path());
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

    QProcessEnvironment environment = programEnvironment(home);
    environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(HALVEX_WINDOW_TITLE_PROBE));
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
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
    QTest::newRow("SIGHUP") << int(SIGHUP);
    QTest::newRow("SIGQUIT") << int(SIGQUIT);
}

// Each child leads a session of its own: a hung tool and what it started must
// not live on under init once the program is told to end, and the program
// must still end by the signal it was sent.
void TestMain::program_endsItsChildrenWhenSignalled()
{
    QFETCH(int, signal);
    QTemporaryDir home;
    const QString pidFile = home.filePath(QStringLiteral("tool-pids"));
    FakeTools tools;
    tools.script(QStringLiteral("lsblk"),
                 "/bin/sleep 300 & echo $$ $! > '" + QFile::encodeName(pidFile) + "'; wait");
    // SIGQUIT's default action dumps core; none is wanted here.
    const rlimit noCore{0, 0};
    QCOMPARE(::setrlimit(RLIMIT_CORE, &noCore), 0);

    QProcess program;
    program.setProcessEnvironment(programEnvironment(home));
    program.start(QStringLiteral(HALVEX_PROGRAM), QStringList());
    QList<QByteArray> pids;
    // A failed case leaves nothing of the tool to later cases.
    const auto leftovers = qScopeGuard([&pids] {
        for (const QByteArray &pid : qAsConst(pids))
            if (running(pid))
                ::kill(pid_t(pid.toInt()), SIGKILL);
    });
    QTRY_VERIFY_WITH_TIMEOUT(
        (pids = readFile(pidFile).trimmed().split(' ')).size() == 2, 60000);

    ::kill(pid_t(program.processId()), signal);
    const bool finished = program.waitForFinished(30000);
    if (!finished) {
        program.kill();
        program.waitForFinished();
    }
    QVERIFY2(finished, "the program did not end");
    QCOMPARE(program.exitStatus(), QProcess::CrashExit);
    QCOMPARE(program.exitCode(), signal); // Qt reports the signal's number
    // The kernel delivers the kill to the rest of the group asynchronously.
    for (const QByteArray &pid : pids)
        QTRY_VERIFY2_WITH_TIMEOUT(!running(pid), "the hung tool lives on", 10000);
}

QTEST_GUILESS_MAIN(TestMain)
#include "test_main.moc"
