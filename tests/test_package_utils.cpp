/*
 * Tests the package helpers that ask dpkg, through sudo, about the two terminal clients. Each test
 * sets up a FakeTools whose shell scripts answer as dpkg, ps, pidof and kill from recorded fixture
 * listings, with sudo passed through. The hostile rows put shell syntax into package names and
 * install paths, and every such string would create the file that $PWNED names if a shell
 * interpreted it, so that file must never exist. initTestCase has to run first because it exports
 * PWNED. LogCapture checks the debug and info lines that the helpers write.
 */
#include "fake_tools.h"
#include "test_files.h"
#include "log_capture.h"
#include "package_utils.h"
#include "shell_word.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QByteArray quoted(const QString &value)
{
    // shellWord's result, encoded for the file system, is pasted into the generated scripts, so a
    // path or name reaches the shell as one literal word.
    return QFile::encodeName(shellWord(value));
}

// A fake dpkg that insists on the terminal's database directory and answers
// -l with a recorded listing and -L with the recorded file list of a package,
// its /opt paths moved below `root`.
QByteArray fakeDpkg(const QString &listing, const QString &root = QString())
{
    // The script first scans every argument for --admindir= and exits with 2 unless it is
    // /userdata/var/lib/dpkg. It then walks the arguments: -l prints the listing, and -L takes the
    // next argument as a package and prints dpkg/L-<package>.txt, or exits with 1 if there is no
    // such file. sed rewrites a leading /opt/ as $root/opt/, so root "/tmp/r" turns
    // "/opt/corvelle/start.sh" into "/tmp/r/opt/corvelle/start.sh"; with an empty root the path
    // stays as it was. With neither option it exits with 2.
    return "listing=" + quoted(fixturePath(listing)) + "\nroot=" + quoted(root)
        + "\nlists=" + quoted(fixturePath(QStringLiteral("dpkg")))
        + "\nadmindir=\n"
          "for arg in \"$@\"; do case \"$arg\" in --admindir=*) admindir=${arg#--admindir=};; esac; done\n"
          "[ \"$admindir\" = /userdata/var/lib/dpkg ] || { echo 'dpkg: wrong database' >&2; exit 2; }\n"
          "while [ $# -gt 0 ]; do\n"
          "  case \"$1\" in\n"
          "  -l) exec /bin/cat \"$listing\";;\n"
          "  -L) list=\"$lists/L-$2.txt\"\n"
          "      [ -f \"$list\" ] || { echo \"dpkg-query: package '$2' is not installed\" >&2; exit 1; }\n"
          "      exec /bin/sed \"s|^/opt/|$root/opt/|\" \"$list\";;\n"
          "  esac\n"
          "  shift\n"
          "done\n"
          "exit 2";
}


} // namespace

class TestPackageUtils : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void descriptionWord_isFirstWordOfDescription_data();
    void descriptionWord_isFirstWordOfDescription();
    void installPath_isDirectoryOfStartScript_data();
    void installPath_isDirectoryOfStartScript();
    void installPath_handsHostilePackageNameToDpkgLiterally();
    void uninstall_endsClientThenRunsItsScript_data();
    void uninstall_endsClientThenRunsItsScript();

private:
    QTemporaryDir m_scratch;
    // The file whose existence shows that some string was run by a shell instead of being passed
    // as a word.
    QString m_marker;
};

// The hostile names below create the file that $PWNED names when a shell
// interprets them.
void TestPackageUtils::initTestCase()
{
    m_marker = m_scratch.filePath(QStringLiteral("pwned"));
    qputenv("PWNED", QFile::encodeName(m_marker));
}

void TestPackageUtils::descriptionWord_isFirstWordOfDescription_data()
{
    QTest::addColumn<QString>("listing");
    QTest::addColumn<QString>("corvelle");
    QTest::addColumn<QString>("pelloran");
    QTest::newRow("both clients") << "dpkg/l-terminal-clients.txt" << "Corvelle" << "Pelloran";
    QTest::newRow("no client") << "dpkg/l-terminal-no-clients.txt" << "" << "";
    // An empty listing selects a dpkg that fails, and both words must then come back empty.
    QTest::newRow("dpkg fails") << "" << "" << "";
}

void TestPackageUtils::descriptionWord_isFirstWordOfDescription()
{
    QFETCH(QString, listing);
    QFETCH(QString, corvelle);
    QFETCH(QString, pelloran);
    FakeTools tools;
    tools.passThrough(QStringLiteral("sudo"));
    if (listing.isEmpty())
        tools.failing(QStringLiteral("dpkg"));
    else
        tools.script(QStringLiteral("dpkg"), fakeDpkg(listing));
    QCOMPARE(getCorvelleDescriptionWord(), corvelle);
    QCOMPARE(getPelloranDescriptionWord(), pelloran);
}

void TestPackageUtils::installPath_isDirectoryOfStartScript_data()
{
    QTest::addColumn<QString>("listing");
    QTest::addColumn<QString>("corvelle");
    QTest::addColumn<QString>("pelloran");
    // The classroom package holds two start.sh files; the first listed counts.
    QTest::newRow("both clients") << "dpkg/l-terminal-clients.txt" << "/opt/corvelle" << "/opt/pelloran";
    QTest::newRow("no client") << "dpkg/l-terminal-no-clients.txt" << "" << "";
}

void TestPackageUtils::installPath_isDirectoryOfStartScript()
{
    QFETCH(QString, listing);
    QFETCH(QString, corvelle);
    QFETCH(QString, pelloran);
    FakeTools tools;
    tools.passThrough(QStringLiteral("sudo"));
    tools.script(QStringLiteral("dpkg"), fakeDpkg(listing));
    // The capture starts before the calls so their debug lines are collected; an empty path is
    // still logged in quotes, as path = "".
    LogCapture log;
    QCOMPARE(getCorvelleInstallPath(), corvelle);
    QVERIFY(log.contains(QtDebugMsg, QStringLiteral("[ getCorvelleInstallPath ] path = \"%1\"").arg(corvelle)));
    QCOMPARE(getPelloranInstallPath(), pelloran);
    QVERIFY(log.contains(QtDebugMsg, QStringLiteral("[ getPelloranInstallPath ] path = \"%1\"").arg(pelloran)));
}

void TestPackageUtils::installPath_handsHostilePackageNameToDpkgLiterally()
{
    const QString received = m_scratch.filePath(QStringLiteral("received"));
    // dpkg's listing splits at blanks, so a package name holds none.
    const QStringList hostile = {
        QStringLiteral("corvelle;touch${IFS}$PWNED"),
        QStringLiteral("corvelle$(touch${IFS}$PWNED)"),
        QStringLiteral("corvelle`touch${IFS}$PWNED`"),
        QStringLiteral("corvelle'\"';touch${IFS}$PWNED;'"),
    };
    for (const QString &name : hostile) {
        FakeTools tools;
        tools.passThrough(QStringLiteral("sudo"));
        // With -l, dpkg lists one installed package under the hostile name; every other call
        // writes its third argument to received, and the comparison below requires that argument
        // to be the name, byte for byte.
        tools.script(QStringLiteral("dpkg"),
                     "case \" $* \" in\n"
                     "*\" -l \"*) printf 'ii  %s 1.0 amd64 client\\n' " + quoted(name) + ";;\n"
                     "*) printf '%s' \"$3\" > " + quoted(received) + ";;\n"
                     "esac");
        // This dpkg lists no files for the package, so no start script is found and the path is
        // empty.
        QCOMPARE(getCorvelleInstallPath(), QString());
        QCOMPARE(QString::fromLocal8Bit(readFile(received)), name);
        // The marker lasts across the loop, so once it is created every later name fails as well.
        QVERIFY2(!QFile::exists(m_marker), qPrintable(name));
    }
}

void TestPackageUtils::uninstall_endsClientThenRunsItsScript_data()
{
    QTest::addColumn<QString>("product");
    QTest::addColumn<QString>("listing");
    QTest::addColumn<bool>("scriptPresent");
    QTest::addColumn<QByteArray>("kills");
    QTest::addColumn<bool>("scriptRuns");
    const QString clients = QStringLiteral("dpkg/l-terminal-clients.txt");
    // pidof gives the desktop client three processes; a single kill line must carry all of them
    // after -9.
    QTest::newRow("desktop client") << "Corvelle" << clients << true
                                    << QByteArray("-9 11411 11410 11409\n") << true;
    QTest::newRow("classroom client") << "Pelloran" << clients << true << QByteArray("-9 11412\n")
                                      << true;
    // Even when the package is not installed, the client's processes are still ended, but no
    // script runs.
    QTest::newRow("package missing")
        << "Corvelle" << "dpkg/l-terminal-no-clients.txt" << true
        << QByteArray("-9 11411 11410 11409\n") << false;
    QTest::newRow("script missing") << "Pelloran" << clients << false << QByteArray("-9 11412\n")
                                    << false;
}

void TestPackageUtils::uninstall_endsClientThenRunsItsScript()
{
    QFETCH(QString, product);
    QFETCH(QString, listing);
    QFETCH(bool, scriptPresent);
    QFETCH(QByteArray, kills);
    QFETCH(bool, scriptRuns);
    QTemporaryDir scratch;
    // An install root whose path the shell would split and interpret.
    const QString root =
        scratch.filePath(QStringLiteral("client root;touch $PWNED;`touch $PWNED`$(touch $PWNED)'x'"));
    // A lowercase product name, for example root/opt/corvelle, matches the /opt/ paths that the
    // dpkg script moves under root.
    const QString installDir = root + QStringLiteral("/opt/") + product.toLower();
    QVERIFY(QDir().mkpath(installDir));
    const QString scriptRecord = scratch.filePath(QStringLiteral("uninstall-run"));
    if (scriptPresent) {
        QFile script(installDir + QStringLiteral("/uninstall.sh"));
        QVERIFY(script.open(QIODevice::WriteOnly));
        // The script records $0, its own full path with all the shell syntax in it, followed by
        // its arguments; the expected record is that path and " --silent".
        script.write("#!/bin/sh\necho \"$0 $*\" > " + quoted(scriptRecord) + "\n");
        script.close();
        // Without the owner's execute bit the script could not be run directly by its path.
        script.setPermissions(script.permissions() | QFile::ExeOwner);
    }
    // kill appends each call's arguments here as one line. ps reads the file back: awk takes every
    // field after the first, the -9, as a killed pid and prints only the lines of the ps fixture
    // whose second column is not among them. touch makes the file exist before any kill.
    const QString killRecord = scratch.filePath(QStringLiteral("kills"));
    FakeTools tools;
    tools.passThrough(QStringLiteral("sudo"));
    tools.script(QStringLiteral("dpkg"), fakeDpkg(listing, root));
    // ps lists the recorded processes that no kill has ended yet.
    tools.script(QStringLiteral("ps"),
                 "touch " + quoted(killRecord) + "\nexec /usr/bin/awk 'FILENAME == ARGV[1] { for (i = 2; i <= NF; ++i) killed[$i] = 1; next }"
                 " !($2 in killed)' " + quoted(killRecord) + " "
                 + quoted(fixturePath(QStringLiteral("ps/ef-clients.txt"))));
    // Skips an optional "--", then answers with each client's pids; any other name exits with 1,
    // as no process was found.
    tools.script(QStringLiteral("pidof"),
                 "[ \"$1\" = -- ] && shift\ncase \"$1\" in Corvelle) echo 11411 11410 11409;; Pelloran) echo 11412;; *) exit 1;; esac");
    tools.script(QStringLiteral("kill"), "echo \"$@\" >> " + quoted(killRecord));

    LogCapture log;
    if (product == QLatin1String("Corvelle"))
        uninstallCorvelle();
    else
        uninstallPelloran();

    // The whole record must be one line, so the processes are ended by a single kill call.
    QCOMPARE(readFile(killRecord), kills);
    const QString scriptPath = installDir + QStringLiteral("/uninstall.sh");
    QCOMPARE(readFile(scriptRecord), scriptRuns ? QFile::encodeName(scriptPath + " --silent\n") : QByteArray());
    // The classroom client's uninstaller logs the line at debug level.
    const QtMsgType scriptLevel = product == QLatin1String("Corvelle") ? QtInfoMsg : QtDebugMsg;
    QCOMPARE(log.contains(scriptLevel, QStringLiteral("run uninstallSh : ")), scriptRuns);
    // Neither the hostile install root nor its script path may have been interpreted by a shell.
    QVERIFY(!QFile::exists(m_marker));
}

QTEST_GUILESS_MAIN(TestPackageUtils)
#include "test_package_utils.moc"
