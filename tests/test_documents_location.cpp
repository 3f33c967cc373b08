/*
 * Checks that documentsLocation() returns the same folder as QStandardPaths::writableLocation for
 * each folder list text, with XDG_CONFIG_HOME unset, empty or set. Each case writes the list into
 * the config folder that should be read, and a decoy list into the other folder, so both functions
 * must pick the same folder. init points HOME at one temporary directory before every row, and
 * cleanupTestCase leaves XDG_CONFIG_HOME unset.
 */
#include "documents_location.h"
#include "folder_list_cases.h"
#include "test_files.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

// The documents folder against Qt's own QStandardPaths, which finds it from the
// same folder list: for every plain file the two agree.
class TestDocumentsLocation : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanupTestCase();
    void documentsLocation_isQtsForPlainFolderLists_data();
    void documentsLocation_isQtsForPlainFolderLists();

private:
    QTemporaryDir m_home;
    QTemporaryDir m_configHome;
};

void TestDocumentsLocation::init()
{
    // Both temporary directories live as long as the test object, so every row reuses them.
    qputenv("HOME", QFile::encodeName(m_home.path()));
    qunsetenv("XDG_CONFIG_HOME");
}

void TestDocumentsLocation::cleanupTestCase()
{
    qunsetenv("XDG_CONFIG_HOME");
}

void TestDocumentsLocation::documentsLocation_isQtsForPlainFolderLists_data()
{
    QTest::addColumn<QByteArray>("folderList");
    QTest::addColumn<QString>("configHome"); // "unset", "empty" or "set"
    for (const auto &text : folderListTexts()) {
        for (const char *configHome : {"unset", "empty", "set"}) {
            QTest::addRow("%s, XDG_CONFIG_HOME %s", text.first, configHome)
                    << text.second << QString::fromLatin1(configHome);
        }
    }
}

void TestDocumentsLocation::documentsLocation_isQtsForPlainFolderLists()
{
    QFETCH(QByteArray, folderList);
    QFETCH(QString, configHome);

    // The list in the folder that is not looked at names a folder of its own.
    QString listFolder = m_home.filePath(QStringLiteral(".config"));
    QString otherFolder = m_configHome.path();
    if (configHome == QLatin1String("set")) {
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_configHome.path()));
        std::swap(listFolder, otherFolder);
    } else if (configHome == QLatin1String("empty")) {
        qputenv("XDG_CONFIG_HOME", QByteArray());
    }
    // Without this, a list written by an earlier row would remain when this row's text is null.
    QFile::remove(listFolder + QStringLiteral("/user-dirs.dirs"));
    // A null text stands for no list file at all.
    if (!folderList.isNull())
        writeFile(listFolder + QStringLiteral("/user-dirs.dirs"), folderList);
    writeFile(otherFolder + QStringLiteral("/user-dirs.dirs"), "XDG_DOCUMENTS_DIR=\"$HOME/Decoy\"\n");

    const QString qts = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Shows that Qt read the intended folder, so the comparison below does not pass with both
    // readers agreeing on the decoy.
    QVERIFY(!qts.endsWith(QLatin1String("/Decoy")));
    QCOMPARE(documentsLocation(), qts);
}

QTEST_GUILESS_MAIN(TestDocumentsLocation)
#include "test_documents_location.moc"
