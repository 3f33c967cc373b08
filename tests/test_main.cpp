#include "test_files.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QtTest>

// The built program itself, started as a person starts it, with a home of its
// own and the offscreen platform. A preloaded probe prints the title of the
// window it shows and closes it.
class TestMain : public QObject
{
    Q_OBJECT

private slots:
    void program_showsTitleOrExitsWithMinusOne_data();
    void program_showsTitleOrExitsWithMinusOne();
};

void TestMain::program_showsTitleOrExitsWithMinusOne_data()
{
    QTest::addColumn<QByteArray>("languageFile");
    QTest::addColumn<bool>("brokenModule");
    QTest::addColumn<bool>("userDirsFifo");
    QTest::addColumn<QString>("output");
    QTest::addColumn<int>("exitCode");
    QTest::newRow("English language file")
        << QByteArray("[System]\nLanguage=English\n") << false << false << "title: Hardware detection\n" << 0;
    QTest::newRow("no language file, Chinese locale")
        << QByteArray() << false << false << "title: 硬件检测\n" << 0;
    // The row components import this module; a copy that names a plug-in
    // which does not exist, found before the installed one, fails them.
    QTest::newRow("main document cannot be created") << QByteArray() << true << false << "" << -1;
    // Qt opens the desktop's folder list to find the documents folder, where
    // the language file is; a FIFO there would hold the start for good.
    QTest::newRow("FIFO as the desktop's folder list")
        << QByteArray("[System]\nLanguage=English\n") << false << true << "title: Hardware detection\n" << 0;
}

void TestMain::program_showsTitleOrExitsWithMinusOne()
{
    QFETCH(QByteArray, languageFile);
    QFETCH(bool, brokenModule);
    QFETCH(bool, userDirsFifo);
    QFETCH(QString, output);
    QFETCH(int, exitCode);
    QTemporaryDir home;
    if (!languageFile.isNull())
        writeFile(home.filePath(QStringLiteral("Documents/Corvelle/language_installed.ini")), languageFile);
    if (userDirsFifo)
        makeFifo(home.filePath(QStringLiteral(".config/user-dirs.dirs")));
    if (brokenModule)
        writeFile(home.filePath(QStringLiteral("qml/QtGraphicalEffects/qmldir")),
                  "module QtGraphicalEffects\nplugin halvex_absent_plugin\n");

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"LC_ALL", "LC_MESSAGES", "LANGUAGE", "XDG_CONFIG_HOME", "XDG_DOCUMENTS_DIR",
                             "QML2_IMPORT_PATH", "QML_IMPORT_PATH"})
        environment.remove(QLatin1String(name));
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("LANG"), QStringLiteral("zh_CN.UTF-8"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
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

QTEST_GUILESS_MAIN(TestMain)
#include "test_main.moc"
