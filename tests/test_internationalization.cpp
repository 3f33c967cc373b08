/*
 * Tests Internationalization's language choice by running a separate probe program for each case,
 * because the system locale is fixed when a process starts. runLanguageProbe builds the probe's
 * environment from the parent's, drops every locale variable and XDG_CONFIG_HOME, and points HOME
 * at a fresh temporary directory. Each test first writes, omits or replaces the language file
 * under that HOME's Documents folder. The probe prints one installed-language line per read, then
 * the system language, then the choice, so tests compare run.lines by position. Only the racing
 * test calls getInstance in this process itself.
 */
#include "folder_list_cases.h"
#include "hostile_variants.h"
#include "internationalization.h"
#include "path_exchanger.h"
#include "probe_run.h"
#include "test_files.h"

#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// With XDG_CONFIG_HOME removed and no folder list placed, the documents folder resolves to
// HOME/Documents, which is where this path points.
QString languageFilePath(const QTemporaryDir &home)
{
    return home.filePath(QStringLiteral("Documents/Corvelle/language_installed.ini"));
}

// Runs the probe with HOME at `home` and, of the locale variables, only
// `environment`; the probe reads the language `reads` times.
ProbeRun runLanguageProbe(const QTemporaryDir &home, const QStringList &environment, int reads = 1)
{
    // Starts from the parent's environment so that everything else, PATH included, still reaches
    // the probe; only the locale variables, XDG_CONFIG_HOME and HOME differ.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The names are copied out before the loop because entries are removed while iterating.
    const QStringList names = env.keys();
    // Every LANG, LANGUAGE and LC_* variable goes, so a row with an empty list runs with no locale
    // at all, as the "no locale set" row needs.
    for (const QString &name : names) {
        if (name == QLatin1String("LANG") || name == QLatin1String("LANGUAGE")
            || name.startsWith(QLatin1String("LC_"))) {
            env.remove(name);
        }
    }
    env.remove(QStringLiteral("XDG_CONFIG_HOME"));
    env.insert(QStringLiteral("HOME"), home.path());
    // Each entry splits at its first '=': "LC_ALL=zh_CN.UTF-8" becomes name LC_ALL and value
    // zh_CN.UTF-8, and section(…, 1) keeps any later '=' inside the value.
    for (const QString &variable : environment)
        env.insert(variable.section(QLatin1Char('='), 0, 0), variable.section(QLatin1Char('='), 1));

    // The probe binary lies beside this test's binary, and the read count is its only argument.
    return runProbe(QCoreApplication::applicationDirPath()
                            + QStringLiteral("/test_internationalization_probe"),
                    {QString::number(reads)}, env);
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
    void isEnglish_undecodableValueReadsAsEmpty_data();
    void isEnglish_undecodableValueReadsAsEmpty();
    void isEnglish_fileExchangedWithFifoNeverBlocks();
    void isEnglish_findsLanguageInTheDocumentsFolder_data();
    void isEnglish_findsLanguageInTheDocumentsFolder();
};

// Eight threads spin until go turns true, so their first calls to getInstance start as close
// together as possible; every slot must hold the same non-null pointer, and a later call from this
// thread must return it too.
void TestInternationalization::getInstance_oneInstanceForRacingFirstCalls()
{
    std::atomic<bool> go{false};
    std::vector<Internationalization *> seen(8, nullptr);
    std::vector<std::thread> threads;
    for (auto &slot : seen) {
        threads.emplace_back([&go, &slot] {
            // The busy-wait keeps the threads from sleeping, so no thread starts late; go is
            // atomic so that every thread sees the later store of true.
            while (!go) {
            }
            slot = Internationalization::getInstance();
        });
    }
    go = true;
    for (auto &thread : threads)
        thread.join();
    // A null first slot would let the equality loop pass with all slots null, so it is checked on
    // its own.
    QVERIFY(seen.front());
    for (Internationalization *instance : seen)
        QCOMPARE(instance, seen.front());
    QCOMPARE(Internationalization::getInstance(), seen.front());
}

// Each row ends with the three probe lines expected: installed language, system language, choice.
// The locale rows show English for en_*, C, C.UTF-8, no locale and zh_HK, and Chinese for zh_CN,
// zh_TW and de_DE, with LC_ALL taking precedence over LANG.
void TestInternationalization::isEnglish_followsFileThenLocale_data()
{
    QTest::addColumn<QByteArray>("languageFile"); // null: no file
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<QString>("installed");
    QTest::addColumn<QString>("system");
    QTest::addColumn<QString>("choice");

    // A default-constructed QByteArray is null and writes no file, unlike QByteArray(""), which
    // writes an empty one.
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

    // Exactly English or Chinese in [System] overrides the locale. Any other non-empty value gives
    // Chinese, including Deutsch and lower-case english. Exactly Auto defers to the locale, so
    // lower-case auto gives Chinese.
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
    // An empty value and a missing key both report an empty installed language, and the choice
    // falls back to the locale.
    QTest::newRow("empty value") << QByteArray("[System]\nLanguage=\n") << usEnglish << QString()
                                 << english << english;
    QTest::newRow("no Language key") << QByteArray("[System]\nTheme=Dark\n") << mainland
                                     << QString() << chinese << chinese;
    // An undecodable value in an earlier group must not keep the [System] group after it from
    // being read.
    QTest::newRow("undecodable key in another group")
            << "[Other]\nNote=" + undecodableIniValue() + "\n[System]\nLanguage=English\n"
            << mainland << english << chinese << english;
    // A key before any group header is not in [System], so it is not read and the Chinese locale
    // decides.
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
    // Rows with a null array leave the Documents folder without a language file.
    if (!languageFile.isNull())
        writeFile(languageFilePath(home), languageFile);

    const ProbeRun run = runLanguageProbe(home, environment);
    QVERIFY2(probeFault(run).isEmpty(), qPrintable(probeFault(run)));
    // The installed, system and choice lines must match exactly and in that order, so an extra or
    // missing line fails the row.
    QCOMPARE(run.lines, (QStringList{installed, system, choice}));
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

    QTest::newRow("FIFO") << QByteArray() << usEnglish << english;
    // The 1 MiB of padding sits after a ';' in a group after a valid English entry, so only a size
    // limit can make this file count as missing; the Chinese locale then shows through.
    QTest::newRow("larger than any client file")
            << "[System]\nLanguage=English\n[Padding]\n;" + QByteArray(1 << 20, 'x') + '\n'
            << mainland << chinese;
    // QByteArray("") is non-null but empty, so a zero-byte file is written rather than a FIFO.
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
    // The FIFO has no writer, so a reader that opened it without care would wait forever.
    if (languageFile.isNull())
        makeFifo(languageFilePath(home));
    else
        writeFile(languageFilePath(home), languageFile);

    const ProbeRun run = runLanguageProbe(home, environment);
    QVERIFY2(probeFault(run).isEmpty(), qPrintable(probeFault(run)));
    // Only the first installed line and the choice are checked; value() gives an empty string past
    // the end, so a probe that printed too little fails against the non-empty choice.
    QCOMPARE(run.lines.value(0), QString());
    QCOMPARE(run.lines.value(2), choice);
}

void TestInternationalization::isEnglish_undecodableValueReadsAsEmpty_data()
{
    QTest::addColumn<QByteArray>("languageFile");
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<QString>("installed");
    QTest::addColumn<QString>("choice");

    const QStringList usEnglish{QStringLiteral("LANG=en_US.UTF-8")};
    const QStringList mainland{QStringLiteral("LANG=zh_CN.UTF-8")};
    const QString english = QStringLiteral("English");
    const QString chinese = QStringLiteral("Chinese");
    // Built once and shared by the three deep-list rows.
    const QByteArray deepList = nestedListVariant(40000);

    // An empty language leaves the choice to the locale. The probe carries no
    // Qt GUI, whose region type would be decoded; the settings' cases and the
    // parser's have the region.
    QTest::newRow("huge count as the language")
            << "[System]\nLanguage=" + undecodableIniValue() + '\n' << usEnglish << QString()
            << english;
    // The rows beside the language and in another group show that the damage stays with its own
    // key: Language=English still overrides the Chinese locale.
    QTest::newRow("huge count beside the language")
            << "[System]\nLanguage=English\nTheme=" + undecodableIniValue() + '\n' << mainland
            << english << english;
    QTest::newRow("deep list as the language")
            << "[System]\nLanguage=" + deepList + '\n' << usEnglish << QString() << english;
    QTest::newRow("deep list beside the language")
            << "[System]\nTheme=" + deepList + "\nLanguage=English\n" << mainland << english
            << english;
    QTest::newRow("deep list in another group")
            << "[Other]\nNote=" + deepList + "\n[System]\nLanguage=English\n" << mainland << english
            << english;
}

// Values that Qt's variant loader would decode are never decoded: such a key
// is there with an empty text, and every other key reads as it stands.
void TestInternationalization::isEnglish_undecodableValueReadsAsEmpty()
{
    QFETCH(QByteArray, languageFile);
    QFETCH(QStringList, environment);
    QFETCH(QString, installed);
    QFETCH(QString, choice);

    QTemporaryDir home;
    QVERIFY(home.isValid());
    // Every row writes a file here, unlike the other tests, whose null arrays mean no file or a
    // FIFO.
    writeFile(languageFilePath(home), languageFile);
    const ProbeRun run = runLanguageProbe(home, environment);
    QVERIFY2(probeFault(run).isEmpty(), qPrintable(probeFault(run)));
    QCOMPARE(run.lines.value(0), installed);
    QCOMPARE(run.lines.value(2), choice);
}

// What was opened is what is checked: a FIFO that takes the file's place at
// any moment is refused, never waited on.
void TestInternationalization::isEnglish_fileExchangedWithFifoNeverBlocks()
{
    // 2000 reads in one probe give the exchanger many chances to swap the paths while a read is
    // under way.
    const int reads = 2000;
    QTemporaryDir home;
    QVERIFY(home.isValid());
    // The FIFO sits beside the real file so the exchanger can swap the two paths.
    const QString fifo = languageFilePath(home) + QStringLiteral(".fifo");
    writeFile(languageFilePath(home), "[System]\nLanguage=Deutsch\n");
    makeFifo(fifo);

    // Until the reads have met both, within a bounded number of tries.
    QSet<QString> seen;
    // At most 20 probe runs; the loop stops as soon as both an empty read (the FIFO refused) and
    // Deutsch (the file read) have been seen.
    for (int attempt = 0; attempt < 20 && seen.size() < 2; ++attempt) {
        ProbeRun run;
        {
            // The inner block ends the exchanger's life before the run's output is checked.
            PathExchanger exchanger(languageFilePath(home), fifo);
            run = runLanguageProbe(home, {QStringLiteral("LANG=en_US.UTF-8")}, reads);
            QVERIFY2(exchanger.exchanges() > 0, "the paths were not exchanged");
        }
        QVERIFY2(probeFault(run).isEmpty(), qPrintable(probeFault(run)));
        // 2000 installed lines plus the system language and the choice make 2002 lines.
        QCOMPARE(run.lines.size(), reads + 2);
        for (const QString &installed : run.lines.mid(0, reads)) {
            // Each read is either the file's Deutsch or empty for the refused FIFO; any other text
            // fails and is shown.
            QVERIFY2(installed.isEmpty() || installed == QLatin1String("Deutsch"),
                     qPrintable(installed));
            seen.insert(installed);
        }
    }
    QCOMPARE(seen.size(), 2);
}

void TestInternationalization::isEnglish_findsLanguageInTheDocumentsFolder_data()
{
    // The shared rows give a folder-list text and the documents folder, relative to HOME, that it
    // should lead to.
    addFolderListRows();
}

// Qt opens the desktop's folder list to find the documents folder; where that
// would hold or end the program at start, the default folder serves.
void TestInternationalization::isEnglish_findsLanguageInTheDocumentsFolder()
{
    QFETCH(QString, folderList);
    QFETCH(QString, documents);

    QTemporaryDir home;
    QVERIFY(home.isValid());
    // Under HOME/.config, which is where the folder list is looked for once XDG_CONFIG_HOME is
    // removed.
    placeFolderList(home.filePath(QStringLiteral(".config/user-dirs.dirs")), folderList);
    writeFile(home.filePath(documents + QStringLiteral("/Corvelle/language_installed.ini")),
              "[System]\nLanguage=English\n");

    const ProbeRun run = runLanguageProbe(home, {QStringLiteral("LANG=zh_CN.UTF-8")});
    QVERIFY2(probeFault(run).isEmpty(), qPrintable(probeFault(run)));
    // The locale is Chinese and the file says English, so English as the choice proves the file
    // was found in the expected folder.
    QCOMPARE(run.lines, (QStringList{QStringLiteral("English"), QStringLiteral("Chinese"),
                                     QStringLiteral("English")}));
}

QTEST_GUILESS_MAIN(TestInternationalization)
#include "test_internationalization.moc"
