#include "internationalization.h"
#include "test_files.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <thread>
#include <vector>

namespace {

QString languageFilePath(const QTemporaryDir &home)
{
    return home.filePath(QStringLiteral("Documents/Corvelle/language_installed.ini"));
}

// Starts the probe with HOME at `home` and, of the locale variables, only
// `environment`.
void startProbe(QProcess &probe, const QTemporaryDir &home, const QStringList &environment)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QStringList names = env.keys();
    for (const QString &name : names) {
        if (name == QLatin1String("LANG") || name == QLatin1String("LANGUAGE")
            || name.startsWith(QLatin1String("LC_"))) {
            env.remove(name);
        }
    }
    env.remove(QStringLiteral("XDG_CONFIG_HOME"));
    env.insert(QStringLiteral("HOME"), home.path());
    for (const QString &variable : environment)
        env.insert(variable.section(QLatin1Char('='), 0, 0), variable.section(QLatin1Char('='), 1));

    probe.setProcessEnvironment(env);
    probe.start(QCoreApplication::applicationDirPath()
                        + QStringLiteral("/test_internationalization_probe"),
                QStringList());
}

// The probe's lines: the recorded language, the system language, the choice.
QStringList probeAnswer(QProcess &probe)
{
    QString output = QString::fromUtf8(probe.readAllStandardOutput());
    if (output.endsWith(QLatin1Char('\n')))
        output.chop(1);
    return output.split(QLatin1Char('\n'));
}

} // namespace

class TestInternationalization : public QObject
{
    Q_OBJECT

private slots:
    void getInstance_oneInstanceForRacingFirstCalls();
    void isEnglish_followsFileThenLocale_data();
    void isEnglish_followsFileThenLocale();
    void isEnglish_damagedFileCountsAsMissing_data();
    void isEnglish_damagedFileCountsAsMissing();
};

void TestInternationalization::getInstance_oneInstanceForRacingFirstCalls()
{
    std::atomic<bool> go{false};
    std::vector<Internationalization *> seen(8, nullptr);
    std::vector<std::thread> threads;
    for (auto &slot : seen) {
        threads.emplace_back([&go, &slot] {
            while (!go) {
            }
            slot = Internationalization::getInstance();
        });
    }
    go = true;
    for (auto &thread : threads)
        thread.join();
    QVERIFY(seen.front());
    for (Internationalization *instance : seen)
        QCOMPARE(instance, seen.front());
    QCOMPARE(Internationalization::getInstance(), seen.front());
}

void TestInternationalization::isEnglish_followsFileThenLocale_data()
{
    QTest::addColumn<QByteArray>("languageFile"); // null: no file
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<QString>("installed");
    QTest::addColumn<QString>("system");
    QTest::addColumn<QString>("choice");

    const QByteArray none;
    const QStringList usEnglish{QStringLiteral("LANG=en_US.UTF-8")};
    const QStringList mainland{QStringLiteral("LANG=zh_CN.UTF-8")};
    const QString english = QStringLiteral("English");
    const QString chinese = QStringLiteral("Chinese");

    QTest::newRow("en_US") << none << usEnglish << QString() << english << english;
    QTest::newRow("en_GB") << none << QStringList{QStringLiteral("LANG=en_GB.UTF-8")}
                           << QString() << english << english;
    QTest::newRow("C locale") << none << QStringList{QStringLiteral("LANG=C")} << QString()
                              << english << english;
    QTest::newRow("C.UTF-8") << none << QStringList{QStringLiteral("LANG=C.UTF-8")} << QString()
                             << english << english;
    QTest::newRow("no locale set") << none << QStringList() << QString() << english << english;
    QTest::newRow("zh_HK") << none << QStringList{QStringLiteral("LANG=zh_HK.UTF-8")} << QString()
                           << english << english;
    QTest::newRow("zh_CN") << none << mainland << QString() << chinese << chinese;
    QTest::newRow("zh_TW") << none << QStringList{QStringLiteral("LANG=zh_TW.UTF-8")} << QString()
                           << chinese << chinese;
    QTest::newRow("de_DE") << none << QStringList{QStringLiteral("LANG=de_DE.UTF-8")} << QString()
                           << chinese << chinese;
    QTest::newRow("LC_ALL before LANG")
            << none
            << QStringList{QStringLiteral("LANG=en_US.UTF-8"), QStringLiteral("LC_ALL=zh_CN.UTF-8")}
            << QString() << chinese << chinese;

    QTest::newRow("English on a Chinese system")
            << QByteArray("[System]\nLanguage=English\n") << mainland << english << chinese
            << english;
    QTest::newRow("Chinese on an English system")
            << QByteArray("[System]\nLanguage=Chinese\n") << usEnglish << chinese << english
            << chinese;
    QTest::newRow("another language") << QByteArray("[System]\nLanguage=Deutsch\n") << usEnglish
                                      << QStringLiteral("Deutsch") << english << chinese;
    QTest::newRow("english in lower case")
            << QByteArray("[System]\nLanguage=english\n") << usEnglish
            << QStringLiteral("english") << english << chinese;
    QTest::newRow("language name in UTF-8")
            << QByteArray("[System]\nLanguage=简体中文\n") << usEnglish
            << QStringLiteral("简体中文") << english << chinese;
    QTest::newRow("Auto on an English system")
            << QByteArray("[System]\nLanguage=Auto\n") << usEnglish << QStringLiteral("Auto")
            << english << english;
    QTest::newRow("Auto on a Chinese system")
            << QByteArray("[System]\nLanguage=Auto\n") << mainland << QStringLiteral("Auto")
            << chinese << chinese;
    QTest::newRow("auto in lower case")
            << QByteArray("[System]\nLanguage=auto\n") << usEnglish << QStringLiteral("auto")
            << english << chinese;
    QTest::newRow("empty value") << QByteArray("[System]\nLanguage=\n") << usEnglish << QString()
                                 << english << english;
    QTest::newRow("no Language key") << QByteArray("[System]\nTheme=Dark\n") << mainland
                                     << QString() << chinese << chinese;
    QTest::newRow("undecodable key in another group")
            << "[Other]\nNote=" + undecodableIniValue() + "\n[System]\nLanguage=English\n"
            << mainland << english << chinese << english;
    QTest::newRow("key outside the group") << QByteArray("Language=English\n") << mainland
                                           << QString() << chinese << chinese;
}

// The system locale is read once per process, so each row runs in a child
// with its own locale variables and its own HOME.
void TestInternationalization::isEnglish_followsFileThenLocale()
{
    QFETCH(QByteArray, languageFile);
    QFETCH(QStringList, environment);
    QFETCH(QString, installed);
    QFETCH(QString, system);
    QFETCH(QString, choice);

    QTemporaryDir home;
    QVERIFY(home.isValid());
    if (!languageFile.isNull())
        writeFile(languageFilePath(home), languageFile);

    QProcess probe;
    startProbe(probe, home, environment);
    QVERIFY(probe.waitForFinished(30000));
    QCOMPARE(probe.exitCode(), 0);
    QCOMPARE(probeAnswer(probe), (QStringList{installed, system, choice}));
}

void TestInternationalization::isEnglish_damagedFileCountsAsMissing_data()
{
    QTest::addColumn<QByteArray>("languageFile"); // null: a FIFO
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<QString>("choice");

    // Read as anything but missing, each file would give the other language.
    const QStringList usEnglish{QStringLiteral("LANG=en_US.UTF-8")};
    const QStringList mainland{QStringLiteral("LANG=zh_CN.UTF-8")};
    const QString english = QStringLiteral("English");
    const QString chinese = QStringLiteral("Chinese");

    QTest::newRow("undecodable language")
            << "[System]\nLanguage=" + undecodableIniValue() + '\n' << usEnglish << english;
    QTest::newRow("undecodable key beside the language")
            << "[System]\nLanguage=English\nTheme=" + undecodableIniValue() + '\n' << mainland
            << chinese;
    QTest::newRow("FIFO") << QByteArray() << usEnglish << english;
    QTest::newRow("larger than any client file")
            << "[System]\nLanguage=English\n[Padding]\n;" + QByteArray(1 << 20, 'x') + '\n'
            << mainland << chinese;
    QTest::newRow("empty file") << QByteArray("") << usEnglish << english;
    QTest::newRow("binary file") << binaryFileContents() << usEnglish << english;
}

// The program asks before its window exists; a damaged file must neither stop
// nor hold it.
void TestInternationalization::isEnglish_damagedFileCountsAsMissing()
{
    QFETCH(QByteArray, languageFile);
    QFETCH(QStringList, environment);
    QFETCH(QString, choice);

    QTemporaryDir home;
    QVERIFY(home.isValid());
    if (languageFile.isNull())
        makeFifo(languageFilePath(home));
    else
        writeFile(languageFilePath(home), languageFile);

    QProcess probe;
    QElapsedTimer timer;
    timer.start();
    startProbe(probe, home, environment);
    QVERIFY(probe.waitForFinished(30000));
    QVERIFY2(timer.elapsed() < 1000, qPrintable(QString::number(timer.elapsed()) + " ms"));
    QCOMPARE(probe.exitStatus(), QProcess::NormalExit);
    QCOMPARE(probe.exitCode(), 0);
    const QStringList answer = probeAnswer(probe);
    QCOMPARE(answer.value(0), QString());
    QCOMPARE(answer.value(2), choice);
}

QTEST_GUILESS_MAIN(TestInternationalization)
#include "test_internationalization.moc"
