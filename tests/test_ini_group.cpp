#include "hostile_variants.h"
#include "ini_group.h"
#include "test_files.h"

#include <QElapsedTimer>
#include <QRegion>
#include <QSettings>
#include <QTemporaryDir>
#include <QVariant>
#include <QtTest>

namespace {

// The keys the program reads, by group, and a few of their neighbours.
const QStringList serverKeys{
        QStringLiteral("CURSERVERIP"),         QStringLiteral("SERVERS/size"),
        QStringLiteral("SERVERS/1/SERVERIP"),  QStringLiteral("SERVERS/1/SECONDSERVERIP"),
        QStringLiteral("SERVERS/1/SERVERPORT"), QStringLiteral("SERVERS/2/SERVERIP"),
        QStringLiteral("SERVERS/2/SECONDSERVERIP"), QStringLiteral("SERVERS/2/SERVERPORT"),
        QStringLiteral("SERVERS/3/SERVERIP"),  QStringLiteral("SERVERS/3/SERVERPORT"),
        QStringLiteral("NOTE")};
const QStringList systemKeys{QStringLiteral("Language"), QStringLiteral("Theme")};

struct Read
{
    bool contains;
    QString value;
};

} // namespace

class TestIniGroup : public QObject
{
    Q_OBJECT

private slots:
    void parse_readsWhatQSettingsReads_data();
    void parse_readsWhatQSettingsReads();
    void parse_readsWhatQSettingsWrites_data();
    void parse_readsWhatQSettingsWrites();
    void parse_leavesVariantsUndecoded_data();
    void parse_leavesVariantsUndecoded();
    void hostileVariants_areWhatQtDecodes();

private:
    // What a QSettings that opens `ini` afresh reads for `key`. Each look-up
    // gets a file of its own: Qt parses a file one section at a time, as
    // look-ups need them, and keeps what it parsed for the next look-up, even
    // of another QSettings of the same name; so what it finds for a key in an
    // odd file can depend on what was looked up before.
    Read qsettingsReads(const QByteArray &ini, const QString &key);
    QSettings *freshSettings(const QByteArray &ini);

    QTemporaryDir m_dir;
    int m_files = 0;
};

QSettings *TestIniGroup::freshSettings(const QByteArray &ini)
{
    const QString path = m_dir.filePath(QStringLiteral("%1.ini").arg(++m_files));
    writeFile(path, ini);
    auto *settings = new QSettings(path, QSettings::IniFormat, this);
    settings->setIniCodec("UTF-8");
    return settings;
}

Read TestIniGroup::qsettingsReads(const QByteArray &ini, const QString &key)
{
    QScopedPointer<QSettings> forContains(freshSettings(ini));
    QScopedPointer<QSettings> forValue(freshSettings(ini));
    return {forContains->contains(key), forValue->value(key).toString()};
}

void TestIniGroup::parse_readsWhatQSettingsReads_data()
{
    QTest::addColumn<QByteArray>("ini");

    // As the desktop client writes them.
    QTest::newRow("client's settings")
            << QByteArray("[SERVERINFO]\nCURSERVERIP=10.1.1.1\nSERVERS\\1\\SERVERIP=10.1.1.1\n"
                          "SERVERS\\1\\SERVERPORT=8443\nSERVERS\\2\\SECONDSERVERIP=10.2.2.2\n"
                          "SERVERS\\2\\SERVERIP=10.2.2.1\nSERVERS\\2\\SERVERPORT=443\n"
                          "SERVERS\\size=2\n");
    QTest::newRow("client's language file") << QByteArray("[System]\nLanguage=English\n");
    QTest::newRow("other groups around")
            << QByteArray("[General]\nversion=3\n\n[Display]\nwidth=1920\n\n[System]\n"
                          "Language=Auto\nTheme=Dark\n\n[Window]\nx=10\n");
    QTest::newRow("UTF-8 text") << QByteArray("[System]\nLanguage=简体中文\nTheme=emoji 😀\n"
                                              "[SERVERINFO]\nCURSERVERIP=桌面.example\n");

    // Line ends, blanks and comments.
    QTest::newRow("CRLF") << QByteArray("[System]\r\nLanguage=English\r\nTheme=Dark\r\n");
    QTest::newRow("CR only") << QByteArray("[System]\rLanguage=English\rTheme=Dark\r");
    QTest::newRow("no final line end") << QByteArray("[System]\nLanguage=English");
    QTest::newRow("blanks around key and value")
            << QByteArray("[System]\n   Language \t =   English  \t\n\tTheme\t=\tDark\n");
    QTest::newRow("comment lines") << QByteArray(";[System]\n[System]\n; Language=Chinese\n"
                                                 "Language=English\n  ;Theme=Dark\n");
    QTest::newRow("comment after a value")
            << QByteArray("[System]\nLanguage=English ; the installer's choice\n");
    QTest::newRow("semicolon in quotes") << QByteArray("[System]\nLanguage=\"Eng;lish\"\n");
    QTest::newRow("line without equals sign")
            << QByteArray("[System]\nLanguage\nTheme English\nLanguage=English\n");
    QTest::newRow("empty value") << QByteArray("[System]\nLanguage=\n");
    QTest::newRow("equals signs in the value") << QByteArray("[System]\nLanguage==English=\n");
    QTest::newRow("empty key") << QByteArray("[System]\n=English\n");

    // Quoting and escapes.
    QTest::newRow("quoted value") << QByteArray("[System]\nLanguage=\"  English  \"\n");
    QTest::newRow("quoted and plain parts")
            << QByteArray("[System]\nLanguage=Eng\"li\"  sh  \nTheme=\"Da\"  rk\n");
    QTest::newRow("quote left open")
            << QByteArray("[System]\nLanguage=\"English\nTheme=Dark\n[SERVERINFO]\n"
                          "CURSERVERIP=10.1.1.1\n");
    QTest::newRow("line break in quotes") << QByteArray("[System]\nLanguage=\"Eng\nlish\"\n");
    QTest::newRow("simple escapes")
            << QByteArray("[System]\nLanguage=\\a\\b\\f\\n\\r\\t\\v\\\"\\?\\'\\\\\n");
    QTest::newRow("escaped tab at the end") << QByteArray("[System]\nLanguage=English\\t  \n");
    QTest::newRow("hexadecimal escapes")
            << QByteArray("[System]\nLanguage=\\x45nglish\\x4e\\x6fgh\nTheme=\\x\\xq\\x6587\n");
    QTest::newRow("octal escapes") << QByteArray("[System]\nLanguage=\\105nglish\\0\\1018\n");
    QTest::newRow("unknown escape dropped") << QByteArray("[System]\nLanguage=Eng\\lish\\q\n");
    QTest::newRow("backslash at the end") << QByteArray("[System]\nLanguage=English  \\");
    QTest::newRow("line continuation")
            << QByteArray("[System]\nLanguage=Eng\\\nlish\nTheme=Da\\\r\nrk\n"
                          "[SERVERINFO]\nCURSERVERIP=10.1.\\\n\r1.1\n");
    QTest::newRow("escape splits a UTF-8 character")
            << QByteArray("[System]\nLanguage=\xe7\xae\\\"\x80\xe4\xbd\x93\n");
    QTest::newRow("invalid UTF-8") << QByteArray("[System]\nLanguage=Eng\xfflish\xc3\n");
    QTest::newRow("byte order mark inside the value")
            << QByteArray("[System]\nLanguage=\xef\xbb\xbf" "English\n");
    QTest::newRow("NUL inside the value")
            << QByteArray("[System]\nLanguage=Eng\0lish\n", 27);

    // Lists: a comma outside quotes.
    QTest::newRow("two elements") << QByteArray("[System]\nLanguage=English,Chinese\n");
    QTest::newRow("trailing comma") << QByteArray("[System]\nLanguage=English,\n");
    QTest::newRow("comma in quotes") << QByteArray("[System]\nLanguage=\"English,Chinese\"\n");
    QTest::newRow("quoted elements") << QByteArray("[System]\nLanguage=\"English\", \"Chinese\"\n");

    // The forms QSettings gives a meaning, other than those it decodes.
    QTest::newRow("@String") << QByteArray("[System]\nLanguage=@String(English)\n"
                                           "Theme=@String(@Dark)\n");
    QTest::newRow("@ByteArray")
            << QByteArray("[System]\nLanguage=@ByteArray(English)\nTheme=@ByteArray()\n"
                          "[SERVERINFO]\nCURSERVERIP=@ByteArray(10.1.1.1)\nNOTE=@ByteArray(a\\0b)\n");
    QTest::newRow("@ByteArray of non-Latin-1 text")
            << QByteArray("[System]\nLanguage=@ByteArray(简体)\nTheme=@ByteArray(\\xe9t\\xe9)\n");
    QTest::newRow("@@") << QByteArray("[System]\nLanguage=@@English\nTheme=@\n");
    QTest::newRow("@ forms without their parenthesis")
            << QByteArray("[System]\nLanguage=@String(English\nTheme=@Variant(\\0\\0\\0\\v\n"
                          "[SERVERINFO]\nCURSERVERIP=@ByteArray(10.1.1.1) \nNOTE=@Other(x)\n");
    QTest::newRow("@ forms Qt turns into no text")
            << QByteArray("[System]\nLanguage=@Invalid()\nTheme=@Rect(1 2 3 4)\n[SERVERINFO]\n"
                          "CURSERVERIP=@Size(5 6)\nNOTE=@Point(7 8)\n");

    // Later definitions replace earlier ones.
    QTest::newRow("key defined twice")
            << QByteArray("[System]\nLanguage=Chinese\nLanguage=English\n");
    QTest::newRow("section repeated")
            << QByteArray("[System]\nLanguage=Chinese\nTheme=Dark\n[Display]\nwidth=1\n"
                          "[System]\nLanguage=English\n");

    // Section headers.
    QTest::newRow("byte order mark")
            << QByteArray("\xef\xbb\xbf[System]\nLanguage=English\n");
    QTest::newRow("byte order mark before a general key")
            << QByteArray("\xef\xbb\xbfLanguage=English\n[System]\nTheme=Dark\n");
    QTest::newRow("blanks in the header") << QByteArray("  [  System\t]  \nLanguage=English\n");
    QTest::newRow("text after the header")
            << QByteArray("[System] Language=Chinese\nTheme=Dark\n[SERVERINFO] ;x\n"
                          "CURSERVERIP=10.1.1.1\n");
    QTest::newRow("header without its bracket")
            << QByteArray("[System\nLanguage=English\n[SERVERINFO\nCURSERVERIP=10.1.1.1]\n");
    QTest::newRow("group names are case-sensitive")
            << QByteArray("[system]\nLanguage=English\n[SERVERINFO]\ncurserverip=10.1.1.1\n");
    QTest::newRow("escaped group and key names")
            << QByteArray("[Sys%74em]\nLangua%67e=English\n[%U0053ERVERINFO]\n"
                          "%U0043URSERVERIP=10.1.1.1\nSERVERS%5Csize=3\n");
    QTest::newRow("odd escapes in key names")
            << QByteArray("[System]\nLanguag%U+065=English\nThem%0x65=Dark\n[SERVERINFO]\n"
                          "CURSERVERI%=1\nCURSERVERIP%=2\nNOTE%4=3\n");
    QTest::newRow("General and %General")
            << QByteArray("[general]\nSystem\\Language=Chinese\n[%General]\nLanguage=English\n"
                          "[System]\nTheme=Dark\n");
    QTest::newRow("keys of a group in the general section")
            << QByteArray("System\\Language=English\nSERVERINFO\\CURSERVERIP=10.1.1.1\n");
    QTest::newRow("keys with slashes")
            << QByteArray("[SERVERINFO]\nSERVERS/size=1\nSERVERS/1/SERVERIP=10.1.1.1\n"
                          "SERVERS\\1/SERVERPORT=8443\n");
    QTest::newRow("entries in a section of their own")
            << QByteArray("[SERVERINFO]\nCURSERVERIP=10.1.1.1\nSERVERS\\size=2\n"
                          "[SERVERINFO\\SERVERS]\n1\\SERVERIP=10.1.1.1\n1\\SERVERPORT=8443\n"
                          "[SERVERINFO\\SERVERS\\2]\nSERVERIP=10.2.2.2\nSERVERPORT=443\n");
    // Qt looks a key up in the last section whose name sorts before it.
    QTest::newRow("a deeper section hides the group's entries")
            << QByteArray("[SERVERINFO]\nCURSERVERIP=10.1.1.1\nSERVERS\\size=1\n"
                          "SERVERS\\1\\SERVERIP=10.1.1.1\nSERVERS\\1\\SERVERPORT=8443\n"
                          "[SERVERINFO\\SERVERS]\n");
    QTest::newRow("a section that sorts between hides the key")
            << QByteArray("[System]\nLanguage=English\nTheme=Dark\n[System\\Keyboard]\nx=1\n");
    QTest::newRow("a section named beyond Latin-1")
            << QByteArray("[System]\nLanguage=English\n[System\\%U0100]\nx=1\n[SERVERINFO\\%U0141]\n"
                          "x=1\n[SERVERINFO]\nCURSERVERIP=10.1.1.1\n");
    QTest::newRow("a trailing slash hides the group")
            << QByteArray("[SERVERINFO]\nCURSERVERIP=10.1.1.1\n[SERVERINFO/]\nNOTE=x\n");
    QTest::newRow("doubled backslash")
            << QByteArray("[SERVERINFO]\nSERVERS\\\\1\\SERVERIP=10.1.1.1\nSERVERS\\size=1\n");

    // Array sizes, read as numbers by the program.
    QTest::newRow("size with blanks and sign")
            << QByteArray("[SERVERINFO]\nSERVERS\\size=\" +2 \"\nNOTE=0x2\n");
    QTest::newRow("size past 32 bits") << QByteArray("[SERVERINFO]\nSERVERS\\size=4294967297\n");
    QTest::newRow("size as a byte array") << QByteArray("[SERVERINFO]\nSERVERS\\size=@ByteArray(2)\n");
    QTest::newRow("size that is no number") << QByteArray("[SERVERINFO]\nSERVERS\\size=two\n");

    QTest::newRow("empty file") << QByteArray("");
    QTest::newRow("binary file") << binaryFileContents();
}

// Qt's own reader is the oracle, key by key.
void TestIniGroup::parse_readsWhatQSettingsReads()
{
    QFETCH(QByteArray, ini);

    for (const auto &group : {qMakePair(QStringLiteral("SERVERINFO"), serverKeys),
                              qMakePair(QStringLiteral("System"), systemKeys)}) {
        const IniGroup parsed = IniGroup::parse(ini, group.first);
        for (const QString &key : group.second) {
            const QString fullKey = group.first + QLatin1Char('/') + key;
            const Read qt = qsettingsReads(ini, fullKey);
            QVERIFY2(parsed.contains(key) == qt.contains, qPrintable(fullKey));
            QVERIFY2(parsed.value(key) == qt.value,
                     qPrintable(fullKey + QStringLiteral(": \"") + parsed.value(key)
                                + QStringLiteral("\" where Qt reads \"") + qt.value + '"'));
        }
    }
    // The program counts the array's entries as beginReadArray does.
    QScopedPointer<QSettings> settings(freshSettings(ini));
    settings->beginGroup(QStringLiteral("SERVERINFO"));
    const int qtSize = settings->beginReadArray(QStringLiteral("SERVERS"));
    const QString size = IniGroup::parse(ini, QStringLiteral("SERVERINFO")).value(QStringLiteral("SERVERS/size"));
    QCOMPARE(QVariant(size).toInt(), qtSize);
}

void TestIniGroup::parse_readsWhatQSettingsWrites_data()
{
    QTest::addColumn<QVariant>("written");

    for (const char *text : {"10.1.1.1", "", "English", "  blanks around  ", "tab\tinside",
                             "line\nbreak\r\n", "a,b", "semi;colon", "equals=sign",
                             "\"quoted\"", "back\\slash", "@at", "@@twice", "@String(x)",
                             "@Variant(\\0)", "\x01\x1f control", "简体中文",
                             "\x7f delete", "[bracket]", "0x10", "a\"b,c;d=e\\f g "}) {
        QTest::newRow(text) << QVariant(QString::fromUtf8(text));
    }
    QTest::newRow("port as a number") << QVariant(8443);
    QTest::newRow("negative number") << QVariant(-1);
}

// The desktop client writes through QSettings; what it wrote is the oracle.
void TestIniGroup::parse_readsWhatQSettingsWrites()
{
    QFETCH(QVariant, written);

    const QString path = m_dir.filePath(QStringLiteral("written-%1.ini").arg(++m_files));
    {
        QSettings settings(path, QSettings::IniFormat);
        settings.setIniCodec("UTF-8");
        settings.setValue(QStringLiteral("System/Language"), written);
        settings.setValue(QStringLiteral("System/Theme"), QStringLiteral("Dark"));
        settings.setValue(QStringLiteral("SERVERINFO/CURSERVERIP"), written);
        settings.beginGroup(QStringLiteral("SERVERINFO"));
        settings.beginWriteArray(QStringLiteral("SERVERS"));
        for (int i = 0; i < 2; ++i) {
            settings.setArrayIndex(i);
            settings.setValue(QStringLiteral("SERVERIP"), written);
            settings.setValue(QStringLiteral("SERVERPORT"), 8443 + i);
        }
        settings.endArray();
        settings.endGroup();
    }
    const QByteArray ini = readFile(path);
    const IniGroup system = IniGroup::parse(ini, QStringLiteral("System"));
    const IniGroup servers = IniGroup::parse(ini, QStringLiteral("SERVERINFO"));
    QCOMPARE(system.value(QStringLiteral("Language")), written.toString());
    QCOMPARE(system.value(QStringLiteral("Theme")), QStringLiteral("Dark"));
    QCOMPARE(servers.value(QStringLiteral("CURSERVERIP")), written.toString());
    QCOMPARE(servers.value(QStringLiteral("SERVERS/size")), QStringLiteral("2"));
    QCOMPARE(servers.value(QStringLiteral("SERVERS/2/SERVERIP")), written.toString());
    QCOMPARE(servers.value(QStringLiteral("SERVERS/2/SERVERPORT")), QStringLiteral("8444"));
}

void TestIniGroup::parse_leavesVariantsUndecoded_data()
{
    QTest::addColumn<QByteArray>("value");

    QTest::newRow("list nested 40,000 deep") << nestedListVariant(40000);
    QTest::newRow("region of 20,000 nested unions") << nestedRegionVariant(20000);
    QTest::newRow("list claiming 268 million entries") << undecodableIniValue();
    // A string, which Qt would decode to its text.
    QTest::newRow("@Variant holding a text")
            << QByteArray("@Variant(\\0\\0\\0\\n\\0\\0\\0\\x4\\0\\x41\\0\\x42)");
    QTest::newRow("@DateTime") << QByteArray("@DateTime(\\0\\0\\0\\x10\\0\\0%\\x80\\0\\0\\0\\0\\x1)");
    QTest::newRow("@Variant in quotes") << "\"" + nestedListVariant(40000) + "\"";
    QTest::newRow("@Rect with the wrong count") << QByteArray("@Rect(1 2)");
    QTest::newRow("list with a @Variant element") << "x, " + nestedListVariant(40000);
}

// Neither the value nor its neighbours go near Qt's variant loader: the key
// is there, empty, and the rest of the group reads as it stands.
void TestIniGroup::parse_leavesVariantsUndecoded()
{
    QFETCH(QByteArray, value);

    const QByteArray ini = "[System]\nTheme=Dark\nLanguage=" + value
            + "\nNote=" + value + "\n[SERVERINFO]\nCURSERVERIP=10.1.1.1\nNOTE=" + value + '\n';
    QElapsedTimer timer;
    timer.start();
    const IniGroup system = IniGroup::parse(ini, QStringLiteral("System"));
    const IniGroup servers = IniGroup::parse(ini, QStringLiteral("SERVERINFO"));
    // Decoding the region took half a minute.
    QVERIFY2(timer.elapsed() < 10000, qPrintable(QString::number(timer.elapsed()) + " ms"));
    QVERIFY(system.contains(QStringLiteral("Language")));
    QCOMPARE(system.value(QStringLiteral("Language")), QString());
    QCOMPARE(system.value(QStringLiteral("Theme")), QStringLiteral("Dark"));
    QCOMPARE(servers.value(QStringLiteral("CURSERVERIP")), QStringLiteral("10.1.1.1"));
    QVERIFY(servers.contains(QStringLiteral("NOTE")));
}

// The payloads are what they claim: a shallow one of each shape, decoded by
// QSettings, is the nested list or the square.
void TestIniGroup::hostileVariants_areWhatQtDecodes()
{
    QScopedPointer<QSettings> settings(freshSettings(
            "[System]\nList=" + nestedListVariant(3) + "\nRegion=" + nestedRegionVariant(3) + '\n'));
    QVariant list = settings->value(QStringLiteral("System/List"));
    int depth = 0;
    while (list.type() == QVariant::List && list.toList().size() == 1) {
        list = list.toList().first();
        ++depth;
    }
    QCOMPARE(list.type(), QVariant::List);
    QCOMPARE(list.toList().size(), 0);
    QCOMPARE(depth, 3);

    const QVariant region = settings->value(QStringLiteral("System/Region"));
    QCOMPARE(region.userType(), int(QMetaType::QRegion));
    QCOMPARE(region.value<QRegion>(), QRegion(0, 0, 10, 10));
}

QTEST_GUILESS_MAIN(TestIniGroup)
#include "test_ini_group.moc"
