/*
 * Checks IniGroup, a reader of one INI group, against QSettings as the oracle. Every file goes to
 * a new numbered path in m_dir and is opened by a fresh QSettings, because Qt keeps parsed
 * sections between look-ups. qsettingsReads compares single look-ups, and compareWalks replays the
 * program's server and language walks call by call as trace lists. Files come from hand-written
 * tables, from what QSettings itself writes, from byte-built @Variant and @DateTime payloads, and
 * from ClientFileGenerator's seeded shapes. Further tests check that nested or oddly dated
 * payloads are left undecoded, within a time or hang limit.
 */
#include "configured_server.h"
#include "hang_limit.h"
#include "hostile_variants.h"
#include "ini_group.h"
#include "test_files.h"

#include <QDataStream>
#include <QDateTime>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QRect>
#include <QRegion>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QUrl>
#include <QUuid>
#include <QVariant>
#include <QtEndian>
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
// "Lang\"" is a key holding a quote, matching the rows that quote part of a key name.
const QStringList systemKeys{QStringLiteral("Language"), QStringLiteral("Theme"), QStringLiteral("Lang\"")};
// Groups named as Qt names its general section.
const QStringList generalKeys{QStringLiteral("Language"), QStringLiteral("System/Language")};

// One look-up's answer; in qsettingsReads contains and value each come from a QSettings of their
// own.
struct Read
{
    bool contains;
    QString value;
};

// A walk call by call: each line a call and what it gave.
using Trace = QStringList;

// For example traced("contains", "CURSERVERIP", true) gives "contains CURSERVERIP -> true", since
// a bool QVariant turns into "true" or "false".
QString traced(const QString &call, const QString &key, const QVariant &result)
{
    return call + QLatin1Char(' ') + key + QStringLiteral(" -> ") + result.toString();
}

// The server settings as the program's reading walks them, on one QSettings
// that has just opened the file: the current address, the size of the server
// array, then each entry from the first, until one holds the address.
Trace qtServerWalk(QSettings &settings, ConfiguredServer &server)
{
    // Every call is logged as soon as it is made, so traces of different lengths show where the
    // two walks parted.
    Trace trace;
    settings.beginGroup(QStringLiteral("SERVERINFO"));
    // When the current address is absent the walk ends here, after closing the group it opened.
    server.named = settings.contains(QStringLiteral("CURSERVERIP"));
    trace << traced(QStringLiteral("contains"), QStringLiteral("CURSERVERIP"), server.named);
    if (!server.named) {
        settings.endGroup();
        return trace;
    }
    server.ip = settings.value(QStringLiteral("CURSERVERIP")).toString();
    trace << traced(QStringLiteral("value"), QStringLiteral("CURSERVERIP"), server.ip);
    // beginReadArray reads SERVERS/size inside the open group; the loop below relies on that count
    // alone.
    const int size = settings.beginReadArray(QStringLiteral("SERVERS"));
    trace << traced(QStringLiteral("size"), QStringLiteral("SERVERS"), size);
    for (int i = 0; i < size; ++i) {
        // setArrayIndex(i) addresses entry i + 1 in the file, so the label below uses i + 1 to
        // match the reader's "SERVERS/N/" keys.
        settings.setArrayIndex(i);
        const QString entry = QString::number(i + 1) + QLatin1Char('/');
        const bool hasAddress = settings.contains(QStringLiteral("SERVERIP"));
        trace << traced(QStringLiteral("contains"), entry + QStringLiteral("SERVERIP"), hasAddress);
        if (!hasAddress)
            continue;
        const QString serverIp = settings.value(QStringLiteral("SERVERIP")).toString();
        const QString secondServerIp = settings.value(QStringLiteral("SECONDSERVERIP")).toString();
        trace << traced(QStringLiteral("value"), entry + QStringLiteral("SERVERIP"), serverIp)
              << traced(QStringLiteral("value"), entry + QStringLiteral("SECONDSERVERIP"), secondServerIp);
        // The walk stops at the first entry whose address, or second address, equals the current
        // one. Because Qt parses sections as it needs them, later entries are never parsed.
        if (serverIp == server.ip || secondServerIp == server.ip) {
            server.port = settings.value(QStringLiteral("SERVERPORT")).toString();
            trace << traced(QStringLiteral("value"), entry + QStringLiteral("SERVERPORT"), server.port);
            break;
        }
    }
    // endArray comes before endGroup, undoing the begins in reverse order.
    settings.endArray();
    settings.endGroup();
    return trace;
}

// The same calls on the reader, entry by entry.
Trace readerServerWalk(const IniGroup &group)
{
    // The reader has no array state, so it builds full "SERVERS/N/" keys; the trace strings match
    // qtServerWalk's word for word, so the lists compare directly.
    Trace trace;
    const bool named = group.contains(QStringLiteral("CURSERVERIP"));
    trace << traced(QStringLiteral("contains"), QStringLiteral("CURSERVERIP"), named);
    if (!named)
        return trace;
    const QString ip = group.value(QStringLiteral("CURSERVERIP"));
    trace << traced(QStringLiteral("value"), QStringLiteral("CURSERVERIP"), ip);
    // arraySize must give what beginReadArray gives, as parse_readsWhatQSettingsReads checks on
    // every file.
    const int size = group.arraySize(QStringLiteral("SERVERS"));
    trace << traced(QStringLiteral("size"), QStringLiteral("SERVERS"), size);
    for (int i = 0; i < size; ++i) {
        const QString entry = QString::number(i + 1) + QLatin1Char('/');
        const QString prefix = QStringLiteral("SERVERS/") + entry;
        const bool hasAddress = group.contains(prefix + QStringLiteral("SERVERIP"));
        trace << traced(QStringLiteral("contains"), entry + QStringLiteral("SERVERIP"), hasAddress);
        if (!hasAddress)
            continue;
        const QString serverIp = group.value(prefix + QStringLiteral("SERVERIP"));
        const QString secondServerIp = group.value(prefix + QStringLiteral("SECONDSERVERIP"));
        trace << traced(QStringLiteral("value"), entry + QStringLiteral("SERVERIP"), serverIp)
              << traced(QStringLiteral("value"), entry + QStringLiteral("SECONDSERVERIP"), secondServerIp);
        // The port is only logged here; configuredServer is the program's own walk.
        if (serverIp == ip || secondServerIp == ip) {
            trace << traced(QStringLiteral("value"), entry + QStringLiteral("SERVERPORT"),
                            group.value(prefix + QStringLiteral("SERVERPORT")));
            break;
        }
    }
    return trace;
}

// The language file as the program's reading walks it on one QSettings.
QString qtLanguageWalk(QSettings &settings)
{
    // contains comes before value, as in the program, so a missing key gives a null QString just
    // as the reader's walk does.
    settings.beginGroup(QStringLiteral("System"));
    const QString language = settings.contains(QStringLiteral("Language"))
            ? settings.value(QStringLiteral("Language")).toString()
            : QString();
    settings.endGroup();
    return language;
}

QString readerLanguageWalk(const IniGroup &group)
{
    return group.contains(QStringLiteral("Language")) ? group.value(QStringLiteral("Language"))
                                                       : QString();
}

// When no address is named, the text leaves out ip and port, so they play no part in the
// comparison.
QString described(const ConfiguredServer &server)
{
    return server.named ? QStringLiteral("\"%1\" : \"%2\"").arg(server.ip, server.port)
                        : QStringLiteral("no current address");
}

// The file with its unprintable bytes escaped, for a failure message.
QString printable(const QByteArray &ini)
{
    QString text;
    for (const char byte : ini) {
        // A newline is shown as "\n" and then really broken, so the failure message keeps the
        // file's lines.
        if (byte == '\n')
            text += QStringLiteral("\\n\n");
        else if (uchar(byte) < 0x20 || uchar(byte) >= 0x7f)
            text += QStringLiteral("\\x%1").arg(uchar(byte), 2, 16, QLatin1Char('0'));
        else
            text += QLatin1Char(byte);
    }
    return text;
}

// A stream of QDataStream's format as QSettings' @Variant form, every byte
// an escape.
QByteArray variantText(const QByteArray &stream, const char *form = "@Variant(")
{
    // Each byte gets its own "\x" escape without zero padding, e.g. 0 becomes "\x0". The next
    // character is always a backslash, so no later hex digit can join the escape.
    QByteArray text = form;
    for (const char byte : stream)
        text += "\\x" + QByteArray::number(uchar(byte), 16);
    return text + ')';
}

// Most significant byte first; char() keeps the low byte of each shift, e.g. bigEndian(8443, 2)
// gives 0x20 then 0xfb.
QByteArray bigEndian(quint64 number, int bytes)
{
    QByteArray result;
    for (int i = bytes - 1; i >= 0; --i)
        result += char(number >> (8 * i));
    return result;
}

// A date and time of Qt 5.6's stream, at 01:00 on 11 December 2026, in
// QSettings' @DateTime form: the time spec, then what that spec carries.
QByteArray dateTimeText(qint8 spec, const QByteArray &carried = QByteArray())
{
    // The same layout as the "date and time in UTC" row of
    // parse_readsScalarVariantsAsQSettings_data, whose spec byte is 1, under the same @DateTime(
    // prefix.
    return variantText(bigEndian(16, 4) + bigEndian(0, 1) + bigEndian(2461386, 8)
                               + bigEndian(3600000, 4) + bigEndian(quint8(spec), 1) + carried,
                       "@DateTime(");
}

// A text of QDataStream's format: its length in bytes, then UTF-16.
QByteArray streamText(const QString &text)
{
    // The length counts bytes, two per UTF-16 unit, so "ab" gives a length of 4 followed by 0x00
    // 0x61 0x00 0x62.
    QByteArray units;
    for (const QChar unit : text)
        units += bigEndian(unit.unicode(), 2);
    return bigEndian(quint32(units.size()), 4) + units;
}

// Settings files of the shapes the desktop client writes and hand edits
// leave: sections repeated and split into sub-sections before and after the
// group, arrays with gaps and sizes that say otherwise, keys given twice,
// quoting, escapes, lists, @-forms, comments and Unicode.
class ClientFileGenerator
{
public:
    // The same seed gives the same sequence of files on every run.
    explicit ClientFileGenerator(quint32 seed)
        : m_random(seed)
    {
    }

    // Builds one file: a main SERVERINFO group in about three files of four, then up to four other
    // sections inserted at random places, so they can fall before or after the group.
    QByteArray next()
    {
        // One line ending is chosen for the whole file, CRLF one time in four.
        const QByteArray end = chance(4) ? "\r\n" : "\n";
        QVector<QByteArray> sections;
        // Most files hold the group as the client writes it, with hand edits.
        if (!chance(4)) {
            // Each "\\" in these literals is one backslash in the file, the separator QSettings
            // writes for groups and array entries.
            QByteArray group = "[SERVERINFO]" + end + "CURSERVERIP=" + address() + end;
            // Up to four entries. Each lacks SERVERIP one time in six and has a SECONDSERVERIP one
            // time in two, but always has a port.
            const int entries = int(m_random.bounded(5));
            for (int entry = 1; entry <= entries; ++entry) {
                const QByteArray prefix = "SERVERS\\" + QByteArray::number(entry) + '\\';
                if (!chance(6))
                    group += prefix + "SERVERIP=" + address() + end;
                if (chance(2))
                    group += prefix + "SECONDSERVERIP=" + address() + end;
                group += prefix + "SERVERPORT=" + port() + end;
            }
            // The size line is left out one time in six; when present, one time in three it is an
            // odd value from size() instead of the true count.
            if (!chance(6))
                group += "SERVERS\\size=" + (chance(3) ? size() : QByteArray::number(entries)) + end;
            sections.append(group);
        }
        // Between zero and four further sections.
        const int others = int(m_random.bounded(5));
        for (int s = 0; s < others; ++s) {
            // SERVERINFO and System appear twice to weigh the draw toward them; the rest are
            // sub-sections and names that differ from the real ones only slightly.
            const QByteArray header = pick({"SERVERINFO", "SERVERINFO", "System", "System",
                                            "SERVERINFO\\SERVERS", "SERVERINFO\\SERVERS\\#",
                                            "SERVERINFO\\Proxy", "SERVERINFO\\A", "SERVERINFO\\Z",
                                            "SERVERINFO\\CURSERVERIP", "SERVERINFO\\SERVERS\\#\\X",
                                            "SERVERINFO\\SERVERS\\size", "System\\Keyboard",
                                            "System\\Z", "General", "Display", "SERVERINFOX",
                                            " SERVERINFO ", "serverinfo", "SERVERINFO/",
                                            "SERVERINFO%5CProxy", "%U0053ERVERINFO"});
            QByteArray section;
            // A header is left off only while the list is still empty, and then one time in five.
            // Later insertions can still land in front of it, so its lines join whatever section
            // ends up before them.
            if (!sections.isEmpty() || !chance(5))
                section += '[' + numbered(header) + ']' + (chance(8) ? " ;x" : "") + end;
            // Up to six lines, one in ten being a comment, a blank or a line with no '='.
            const int lines = int(m_random.bounded(7));
            for (int l = 0; l < lines; ++l) {
                if (chance(10))
                    section += pick({"; a comment", "", "   ", "no equals sign"}) + end;
                else
                    section += line(header) + end;
            }
            // Any position from the front to the end, so the main group can be surrounded.
            sections.insert(int(m_random.bounded(sections.size() + 1)), section);
        }
        QByteArray ini;
        for (const QByteArray &section : sections)
            ini += section;
        return ini;
    }

private:
    // True with a chance of one in `in`, since bounded(in) draws from 0 to in - 1.
    bool chance(int in) { return m_random.bounded(in) == 0; }

    // Each choice is equally likely, so an entry listed twice is drawn twice as often.
    QByteArray pick(std::initializer_list<const char *> choices)
    {
        return QByteArray(*(choices.begin() + m_random.bounded(int(choices.size()))));
    }

    // Every '#' in the text gets the same drawn number; "01" and "0" are among the draws next to
    // the plain ones.
    QByteArray numbered(QByteArray text)
    {
        return text.replace('#', pick({"1", "2", "3", "4", "1", "2", "01", "0"}));
    }

    QByteArray size()
    {
        return pick({"0", "1", "2", "3", "4", "5", " 2 ", "+3", "two", "@ByteArray(3)", "\"4\"", "-1"});
    }

    QByteArray port()
    {
        // A plain 8443 is listed twice; the other choices carry quotes, escapes, @-forms, comments
        // and lists.
        return pick({"8443", "8443", "443", "", "\"8443\"", "84\\x343", "@@8443", "8443 ;c", "8443,1",
                     "@Variant(\\0\\0\\0\\x85 \\xfb)", "@Rect(1 2)"});
    }

    QByteArray address()
    {
        return pick({"10.0.0.5", "10.0.0.5", "10.0.0.5", "10.0.0.6", "", " 10.0.0.5 ", "\"10.0.0.5\"",
                     "10.0.0.5 ;x", "@@10.0.0.5", "@String(10.0.0.5)", "@ByteArray(10.0.0.5)",
                     "10.0.\\x30.5", "10.0.0.5,10.0.0.6", "10.0.0.\\\n5",
                     "\xe6\xa1\x8c\xe9\x9d\xa2.example", "\"10.0.0.5", "@Invalid()"});
    }

    QByteArray line(const QByteArray &header)
    {
        QByteArray key;
        // The key list depends on the header, so each key is one that could make sense under that
        // section.
        if (header.startsWith("System")) {
            key = pick({"Language", "Language", "Theme", "Keyboard\\x", "Language "});
        } else if (header == "SERVERINFO\\SERVERS") {
            key = pick({"size", "#\\SERVERIP", "#\\SECONDSERVERIP", "#\\SERVERPORT", "#\\SERVERIP"});
        } else if (header.startsWith("SERVERINFO\\SERVERS\\")) {
            key = pick({"SERVERIP", "SECONDSERVERIP", "SERVERPORT", "size"});
        } else {
            key = pick({"CURSERVERIP", "CURSERVERIP", "SERVERS\\size", "SERVERS\\#\\SERVERIP",
                        "SERVERS\\#\\SERVERIP", "SERVERS\\#\\SECONDSERVERIP", "SERVERS\\#\\SERVERPORT",
                        "SERVERS/N/SERVERPORT", "NOTE", "Proxy\\host", "SERVERS%5C#%5CSERVERIP",
                        "CURSERVER%49P", "SERVERS\\\\#\\SERVERIP"});
        }
        key = numbered(key);
        QByteArray value;
        // The value's kind comes from the key's ending, size before PORT; a key like "Language "
        // with a trailing blank still gets language values.
        if (key.endsWith("size"))
            value = size();
        else if (key.endsWith("PORT"))
            value = port();
        else if (key.startsWith("Language"))
            value = pick({"English", "Chinese", "Auto", "english", "\"English\"", "English ;x",
                          "@String(English)", "Eng\\lish", "English,Chinese", "\xe7\xae\x80\xe4\xbd\x93",
                          "", "@Rect(1 2)"});
        else
            value = address();
        // The separator may carry blanks or a tab around the '='.
        return key + pick({"=", " = ", "\t="}) + value;
    }

    QRandomGenerator m_random;
};

} // namespace

class TestIniGroup : public QObject
{
    Q_OBJECT

private slots:
    void parse_readsWhatQSettingsReads_data();
    void parse_readsWhatQSettingsReads();
    void walk_readsWhatOneQSettingsReads_data();
    void walk_readsWhatOneQSettingsReads();
    void walk_generatedFilesReadAsOneQSettings();
    void parse_readsWhatQSettingsWrites_data();
    void parse_readsWhatQSettingsWrites();
    void parse_readsScalarVariantsAsQSettings_data();
    void parse_readsScalarVariantsAsQSettings();
    void parse_readsWithoutCodecAsQSettings_data();
    void parse_readsWithoutCodecAsQSettings();
    void parse_leavesVariantsUndecoded_data();
    void parse_leavesVariantsUndecoded();
    void parse_leavesOddDateTimesUndecoded_data();
    void parse_leavesOddDateTimesUndecoded();
    void hostileVariants_areWhatQtDecodes();

private:
    // Adds the ini column and all hand-written file rows; both parse_readsWhatQSettingsReads_data
    // and walk_readsWhatOneQSettingsReads_data use it.
    static void addFiles();
    // What a QSettings that opens `ini` afresh reads for `key`. Each look-up
    // gets a file of its own: Qt parses a file one section at a time, as
    // look-ups need them, and keeps what it parsed for the next look-up, even
    // of another QSettings of the same name; so what it finds for a key in an
    // odd file can depend on what was looked up before.
    Read qsettingsReads(const QByteArray &ini, const QString &key);
    // Writes ini to a new numbered file and opens it with the UTF-8 codec; the caller deletes the
    // result.
    QSettings *freshSettings(const QByteArray &ini);
    // Fails the case when the reader's walks differ from those of QSettings.
    void compareWalks(const QByteArray &ini);

    // Holds every file written during the run until the test object is destroyed.
    QTemporaryDir m_dir;
    // Shared by freshSettings and the tests that write their own files, so no name is ever used
    // twice.
    int m_files = 0;
};

QSettings *TestIniGroup::freshSettings(const QByteArray &ini)
{
    // ++m_files before use gives 1.ini, 2.ini and so on. A path no QSettings has opened before is
    // what keeps sections parsed earlier out of this look-up.
    const QString path = m_dir.filePath(QStringLiteral("%1.ini").arg(++m_files));
    writeFile(path, ini);
    // With this as parent the settings are deleted with the test object at the latest; callers
    // hold them in QScopedPointer, which deletes them sooner.
    auto *settings = new QSettings(path, QSettings::IniFormat, this);
    // The codec is set before any read, so the whole file is decoded as UTF-8;
    // parse_readsWithoutCodecAsQSettings covers reading without one.
    settings->setIniCodec("UTF-8");
    return settings;
}

Read TestIniGroup::qsettingsReads(const QByteArray &ini, const QString &key)
{
    // Two files with one QSettings each, so neither contains nor value can use sections the other
    // look-up parsed.
    QScopedPointer<QSettings> forContains(freshSettings(ini));
    QScopedPointer<QSettings> forValue(freshSettings(ini));
    return {forContains->contains(key), forValue->value(key).toString()};
}

void TestIniGroup::compareWalks(const QByteArray &ini)
{
    // One QSettings serves the whole server walk as it does in the program, so the sections it
    // parsed early shape what later calls find.
    QScopedPointer<QSettings> forServer(freshSettings(ini));
    ConfiguredServer qtServer;
    const Trace qtTrace = qtServerWalk(*forServer, qtServer);
    // The reader parses the group once and answers every call of the walk from that one parse.
    const IniGroup serverInfo = IniGroup::parse(ini, QStringLiteral("SERVERINFO"));
    const Trace trace = readerServerWalk(serverInfo);
    // The escaped file is added to every failure message below, so a failing generated file can be
    // seen as it was.
    const QString file = QStringLiteral("\nin the file\n") + printable(ini);
    // The traces are compared as whole lists, so a differing answer, a missing call or an extra
    // call all fail.
    QVERIFY2(trace == qtTrace, qPrintable(QStringLiteral("the reader walks\n  ") + trace.join("\n  ")
                                          + QStringLiteral("\nwhere QSettings walks\n  ")
                                          + qtTrace.join("\n  ") + file));
    // The program's own walk, which passes over the entries that read as absent.
    const QString found = described(configuredServer(IniGroup::parse(ini, QStringLiteral("SERVERINFO"))));
    // Only the descriptions are compared: when neither names a current address, ip and port are
    // not looked at.
    QVERIFY2(found == described(qtServer),
             qPrintable(QStringLiteral("the program finds ") + found + QStringLiteral(" where QSettings finds ")
                        + described(qtServer) + file));

    // A separate QSettings for the language walk, so nothing the server walk parsed can change
    // what it finds.
    QScopedPointer<QSettings> forLanguage(freshSettings(ini));
    const QString qtLanguage = qtLanguageWalk(*forLanguage);
    const QString language = readerLanguageWalk(IniGroup::parse(ini, QStringLiteral("System")));
    QVERIFY2(language == qtLanguage, qPrintable(QStringLiteral("the language reads \"") + language
                                                + QStringLiteral("\" where QSettings reads \"")
                                                + qtLanguage + '"' + file));
}

void TestIniGroup::addFiles()
{
    // Each row is only a file; what it should read as is never written here but always asked of
    // QSettings.
    QTest::addColumn<QByteArray>("ini");

    // As the desktop client writes them.
    QTest::newRow("client's settings")
            << QByteArray("[SERVERINFO]\nCURSERVERIP=10.1.1.1\nSERVERS\\1\\SERVERIP=10.1.1.1\n"
                          "SERVERS\\1\\SERVERPORT=8443\nSERVERS\\2\\SECONDSERVERIP=10.2.2.2\n"
                          "SERVERS\\2\\SERVERIP=10.2.2.1\nSERVERS\\2\\SERVERPORT=443\n"
                          "SERVERS\\size=2\n");
    // The language file as written, one group and one key.
    QTest::newRow("client's language file") << QByteArray("[System]\nLanguage=English\n");
    QTest::newRow("other groups around")
            << QByteArray("[General]\nversion=3\n\n[Display]\nwidth=1920\n\n[System]\n"
                          "Language=Auto\nTheme=Dark\n\n[Window]\nx=10\n");
    // Raw UTF-8 in values under both groups, decoded through the codec set in freshSettings.
    QTest::newRow("UTF-8 text") << QByteArray("[System]\nLanguage=简体中文\nTheme=emoji 😀\n"
                                              "[SERVERINFO]\nCURSERVERIP=桌面.example\n");

    // Line ends, blanks and comments.
    QTest::newRow("CRLF") << QByteArray("[System]\r\nLanguage=English\r\nTheme=Dark\r\n");
    // A bare CR as the only line end.
    QTest::newRow("CR only") << QByteArray("[System]\rLanguage=English\rTheme=Dark\r");
    QTest::newRow("no final line end") << QByteArray("[System]\nLanguage=English");
    // Blanks and tabs around keys, the '=', and values.
    QTest::newRow("blanks around key and value")
            << QByteArray("[System]\n   Language \t =   English  \t\n\tTheme\t=\tDark\n");
    // Lines starting with ';', including one indented and one that looks like a header.
    QTest::newRow("comment lines") << QByteArray(";[System]\n[System]\n; Language=Chinese\n"
                                                 "Language=English\n  ;Theme=Dark\n");
    QTest::newRow("comment after a value")
            << QByteArray("[System]\nLanguage=English ; the installer's choice\n");
    // A semicolon inside quotes.
    QTest::newRow("semicolon in quotes") << QByteArray("[System]\nLanguage=\"Eng;lish\"\n");
    // Lines with no '=' before the real definition.
    QTest::newRow("line without equals sign")
            << QByteArray("[System]\nLanguage\nTheme English\nLanguage=English\n");
    QTest::newRow("empty value") << QByteArray("[System]\nLanguage=\n");
    QTest::newRow("equals signs in the value") << QByteArray("[System]\nLanguage==English=\n");
    // A key of no characters.
    QTest::newRow("empty key") << QByteArray("[System]\n=English\n");

    // Quoting and escapes.
    QTest::newRow("quoted value") << QByteArray("[System]\nLanguage=\"  English  \"\n");
    // Quoted and unquoted parts mixed, with blanks between and after them.
    QTest::newRow("quoted and plain parts")
            << QByteArray("[System]\nLanguage=Eng\"li\"  sh  \nTheme=\"Da\"  rk\n");
    // An unclosed quote followed by more lines and another group, to see how far the quote
    // reaches.
    QTest::newRow("quote left open")
            << QByteArray("[System]\nLanguage=\"English\nTheme=Dark\n[SERVERINFO]\n"
                          "CURSERVERIP=10.1.1.1\n");
    // A raw line break inside quotes.
    QTest::newRow("line break in quotes") << QByteArray("[System]\nLanguage=\"Eng\nlish\"\n");
    // Every one-character escape; each is doubled in the C literal, so the file holds \a, \b, \f
    // and the rest.
    QTest::newRow("simple escapes")
            << QByteArray("[System]\nLanguage=\\a\\b\\f\\n\\r\\t\\v\\\"\\?\\'\\\\\n");
    QTest::newRow("escaped tab at the end") << QByteArray("[System]\nLanguage=English\\t  \n");
    // \x with digits, with no digits, with a non-digit, and with four hex digits in a row.
    QTest::newRow("hexadecimal escapes")
            << QByteArray("[System]\nLanguage=\\x45nglish\\x4e\\x6fgh\nTheme=\\x\\xq\\x6587\n");
    // Octal escapes, including \0 and \101 followed by 8, which is not an octal digit.
    QTest::newRow("octal escapes") << QByteArray("[System]\nLanguage=\\105nglish\\0\\1018\n");
    QTest::newRow("unknown escape dropped") << QByteArray("[System]\nLanguage=Eng\\lish\\q\n");
    // Unknown escapes after blanks and between words.
    QTest::newRow("unknown escape after blanks")
            << QByteArray("[System]\nLanguage=English  \\q\nTheme=Da  \\q  rk  \\q\n");
    // A quote inside a key that hides an '=', and a whole line in quotes.
    QTest::newRow("equals sign in quotes in a key")
            << QByteArray("[System]\nLang\"=x\"=1\n\"Theme=Dark\"\n");
    // The file ends in a lone backslash after blanks.
    QTest::newRow("backslash at the end") << QByteArray("[System]\nLanguage=English  \\");
    // A backslash before LF, before CRLF, and before LF followed by CR.
    QTest::newRow("line continuation")
            << QByteArray("[System]\nLanguage=Eng\\\nlish\nTheme=Da\\\r\nrk\n"
                          "[SERVERINFO]\nCURSERVERIP=10.1.\\\n\r1.1\n");
    // The escaped quote falls between the bytes of one UTF-8 character.
    QTest::newRow("escape splits a UTF-8 character")
            << QByteArray("[System]\nLanguage=\xe7\xae\\\"\x80\xe4\xbd\x93\n");
    // A byte that never occurs in UTF-8, and a lead byte at the end of the line.
    QTest::newRow("invalid UTF-8") << QByteArray("[System]\nLanguage=Eng\xfflish\xc3\n");
    // The literal is split so the hex escape ends at \xbf; written as one literal, the E of
    // English would be read as another hex digit.
    QTest::newRow("byte order mark inside the value")
            << QByteArray("[System]\nLanguage=\xef\xbb\xbf" "English\n");
    // The explicit length keeps the bytes after the NUL: 9 for "[System]\n", 9 for "Language=",
    // then 3 + 1 + 4 for "Eng", the NUL and "lish", plus the newline, making 27.
    QTest::newRow("NUL inside the value")
            << QByteArray("[System]\nLanguage=Eng\0lish\n", 27);

    // Lists: a comma outside quotes.
    QTest::newRow("two elements") << QByteArray("[System]\nLanguage=English,Chinese\n");
    // A comma outside quotes makes a list; here the last element is empty.
    QTest::newRow("trailing comma") << QByteArray("[System]\nLanguage=English,\n");
    QTest::newRow("comma in quotes") << QByteArray("[System]\nLanguage=\"English,Chinese\"\n");
    // Quoted elements with a blank after the comma.
    QTest::newRow("quoted elements") << QByteArray("[System]\nLanguage=\"English\", \"Chinese\"\n");

    // The forms QSettings gives a meaning, other than those it decodes.
    QTest::newRow("@String") << QByteArray("[System]\nLanguage=@String(English)\n"
                                           "Theme=@String(@Dark)\n");
    // @ByteArray with text, empty, and with an escaped NUL.
    QTest::newRow("@ByteArray")
            << QByteArray("[System]\nLanguage=@ByteArray(English)\nTheme=@ByteArray()\n"
                          "[SERVERINFO]\nCURSERVERIP=@ByteArray(10.1.1.1)\nNOTE=@ByteArray(a\\0b)\n");
    // Text beyond Latin-1 inside @ByteArray, both raw and as escapes.
    QTest::newRow("@ByteArray of non-Latin-1 text")
            << QByteArray("[System]\nLanguage=@ByteArray(简体)\nTheme=@ByteArray(\\xe9t\\xe9)\n");
    // @@ before text, and a lone @.
    QTest::newRow("@@") << QByteArray("[System]\nLanguage=@@English\nTheme=@\n");
    // @-forms missing their closing parenthesis or followed by a blank, and a form name QSettings
    // does not know.
    QTest::newRow("@ forms without their parenthesis")
            << QByteArray("[System]\nLanguage=@String(English\nTheme=@Variant(\\0\\0\\0\\v\n"
                          "[SERVERINFO]\nCURSERVERIP=@ByteArray(10.1.1.1) \nNOTE=@Other(x)\n");
    // Geometry forms with too few or too many numbers, or text in their place.
    QTest::newRow("geometry forms with the wrong count")
            << QByteArray("[System]\nLanguage=@Rect(1 2)\nTheme=@Size(x)\n[SERVERINFO]\n"
                          "CURSERVERIP=@Point(1 2 3)\nNOTE=@Rect(1)2 3 4)\nSERVERS\\size=@Size(1 2 )\n");
    // Well-formed forms whose values have no text.
    QTest::newRow("@ forms Qt turns into no text")
            << QByteArray("[System]\nLanguage=@Invalid()\nTheme=@Rect(1 2 3 4)\n[SERVERINFO]\n"
                          "CURSERVERIP=@Size(5 6)\nNOTE=@Point(7 8)\n");

    // Later definitions replace earlier ones.
    QTest::newRow("key defined twice")
            << QByteArray("[System]\nLanguage=Chinese\nLanguage=English\n");
    // The second [System] gives a new Language but no Theme, so a Theme from the first must still
    // be found.
    QTest::newRow("section repeated")
            << QByteArray("[System]\nLanguage=Chinese\nTheme=Dark\n[Display]\nwidth=1\n"
                          "[System]\nLanguage=English\n");

    // Section headers.
    QTest::newRow("byte order mark")
            << QByteArray("\xef\xbb\xbf[System]\nLanguage=English\n");
    // A byte order mark before a key that stands outside any section.
    QTest::newRow("byte order mark before a general key")
            << QByteArray("\xef\xbb\xbfLanguage=English\n[System]\nTheme=Dark\n");
    // Blanks and a tab inside and around the brackets.
    QTest::newRow("blanks in the header") << QByteArray("  [  System\t]  \nLanguage=English\n");
    // Text after a header's closing bracket.
    QTest::newRow("text after the header")
            << QByteArray("[System] Language=Chinese\nTheme=Dark\n[SERVERINFO] ;x\n"
                          "CURSERVERIP=10.1.1.1\n");
    // Headers with no closing bracket, one of them closed by a bracket on a later line.
    QTest::newRow("header without its bracket")
            << QByteArray("[System\nLanguage=English\n[SERVERINFO\nCURSERVERIP=10.1.1.1]\n");
    QTest::newRow("group names are case-sensitive")
            << QByteArray("[system]\nLanguage=English\n[SERVERINFO]\ncurserverip=10.1.1.1\n");
    // Percent escapes in section and key names.
    QTest::newRow("escaped group and key names")
            << QByteArray("[Sys%74em]\nLangua%67e=English\n[%U0053ERVERINFO]\n"
                          "%U0043URSERVERIP=10.1.1.1\nSERVERS%5Csize=3\n");
    // Percent escapes that are cut short or badly formed.
    QTest::newRow("odd escapes in key names")
            << QByteArray("[System]\nLanguag%U+065=English\nThem%0x65=Dark\n[SERVERINFO]\n"
                          "CURSERVERI%=1\nCURSERVERIP%=2\nNOTE%4=3\n");
    // The general section spelled in upper case, and again in mixed case with a key of another
    // group.
    QTest::newRow("General in any case")
            << QByteArray("[GENERAL]\nLanguage=English\n[General]\nSystem\\Language=Chinese\n");
    // A lower-case general section together with a %General section.
    QTest::newRow("General and %General")
            << QByteArray("[general]\nSystem\\Language=Chinese\n[%General]\nLanguage=English\n"
                          "[System]\nTheme=Dark\n");
    // Keys of other groups written with their group prefix at the top of the file, before any
    // header.
    QTest::newRow("keys of a group in the general section")
            << QByteArray("System\\Language=English\nSERVERINFO\\CURSERVERIP=10.1.1.1\n");
    // '/' between key parts where QSettings writes '\'.
    QTest::newRow("keys with slashes")
            << QByteArray("[SERVERINFO]\nSERVERS/size=1\nSERVERS/1/SERVERIP=10.1.1.1\n"
                          "SERVERS\\1/SERVERPORT=8443\n");
    // The array's entries in [SERVERINFO\SERVERS] and in a section per entry.
    QTest::newRow("entries in a section of their own")
            << QByteArray("[SERVERINFO]\nCURSERVERIP=10.1.1.1\nSERVERS\\size=2\n"
                          "[SERVERINFO\\SERVERS]\n1\\SERVERIP=10.1.1.1\n1\\SERVERPORT=8443\n"
                          "[SERVERINFO\\SERVERS\\2]\nSERVERIP=10.2.2.2\nSERVERPORT=443\n");
    // Qt looks a key up in the last section whose name sorts before it.
    QTest::newRow("a deeper section hides the group's entries")
            << QByteArray("[SERVERINFO]\nCURSERVERIP=10.1.1.1\nSERVERS\\size=1\n"
                          "SERVERS\\1\\SERVERIP=10.1.1.1\nSERVERS\\1\\SERVERPORT=8443\n"
                          "[SERVERINFO\\SERVERS]\n");
    // [System\Keyboard] comes after [System] and may stand in the way of System's keys.
    QTest::newRow("a section that sorts between hides the key")
            << QByteArray("[System]\nLanguage=English\nTheme=Dark\n[System\\Keyboard]\nx=1\n");
    QTest::newRow("a section named beyond Latin-1")
            << QByteArray("[System]\nLanguage=English\n[System\\%U0100]\nx=1\n[SERVERINFO\\%U0141]\n"
                          "x=1\n[SERVERINFO]\nCURSERVERIP=10.1.1.1\n");
    // A section named SERVERINFO with a trailing slash.
    QTest::newRow("a trailing slash hides the group")
            << QByteArray("[SERVERINFO]\nCURSERVERIP=10.1.1.1\n[SERVERINFO/]\nNOTE=x\n");
    // A doubled backslash between the array name and the entry number.
    QTest::newRow("doubled backslash")
            << QByteArray("[SERVERINFO]\nSERVERS\\\\1\\SERVERIP=10.1.1.1\nSERVERS\\size=1\n");

    // Array sizes, read as numbers by the program.
    QTest::newRow("size with blanks and sign")
            << QByteArray("[SERVERINFO]\nSERVERS\\size=\" +2 \"\nNOTE=0x2\n");
    // 4294967297 is 2^32 + 1, too large for 32 bits.
    QTest::newRow("size past 32 bits") << QByteArray("[SERVERINFO]\nSERVERS\\size=4294967297\n");
    QTest::newRow("size as a byte array") << QByteArray("[SERVERINFO]\nSERVERS\\size=@ByteArray(2)\n");
    // A size that is a word, not a number.
    QTest::newRow("size that is no number") << QByteArray("[SERVERINFO]\nSERVERS\\size=two\n");

    // An empty file must read as absent everywhere, for QSettings and the reader alike.
    QTest::newRow("empty file") << QByteArray("");
    QTest::newRow("binary file") << binaryFileContents();}

void TestIniGroup::parse_readsWhatQSettingsReads_data()
{
    addFiles();
}

// Qt's own reader is the oracle, key by key, each read by a QSettings and a
// reader that have read nothing before.
void TestIniGroup::parse_readsWhatQSettingsReads()
{
    QFETCH(QByteArray, ini);

    // Both spellings of the general section are tried, each with the same keys.
    for (const auto &group : {qMakePair(QStringLiteral("SERVERINFO"), serverKeys),
                              qMakePair(QStringLiteral("System"), systemKeys),
                              qMakePair(QStringLiteral("General"), generalKeys),
                              qMakePair(QStringLiteral("general"), generalKeys)}) {
        for (const QString &key : group.second) {
            // QSettings takes '/' between the group and the key.
            const QString fullKey = group.first + QLatin1Char('/') + key;
            // Qt's answer comes from two fresh files, so the reader below also gets one fresh
            // parse per look-up.
            const Read qt = qsettingsReads(ini, fullKey);
            const IniGroup forContains = IniGroup::parse(ini, group.first);
            const IniGroup forValue = IniGroup::parse(ini, group.first);
            // The message names the key whose presence differs.
            QVERIFY2(forContains.contains(key) == qt.contains, qPrintable(fullKey));
            const QString value = forValue.value(key);
            QVERIFY2(value == qt.value,
                     qPrintable(fullKey + QStringLiteral(": \"") + value
                                + QStringLiteral("\" where Qt reads \"") + qt.value + '"'));
        }
    }
    // The program counts the array's entries as beginReadArray does.
    QScopedPointer<QSettings> settings(freshSettings(ini));
    // beginGroup before beginReadArray, as the program does it, on a QSettings that has read
    // nothing.
    settings->beginGroup(QStringLiteral("SERVERINFO"));
    const int qtSize = settings->beginReadArray(QStringLiteral("SERVERS"));
    QCOMPARE(IniGroup::parse(ini, QStringLiteral("SERVERINFO")).arraySize(QStringLiteral("SERVERS")), qtSize);
}

void TestIniGroup::walk_readsWhatOneQSettingsReads_data()
{
    addFiles();
    // Entry 1 has another address and entry 2 the current one, so the walk reads entry 1, then
    // entry 2 and its port.
    const QByteArray server = "CURSERVERIP=10.0.0.5\nSERVERS\\size=2\nSERVERS\\1\\SERVERIP=10.0.0.9\n"
                              "SERVERS\\2\\SERVERIP=10.0.0.5\nSERVERS\\2\\SERVERPORT=8443\n";
    // The sub-section sorts before SERVERS: a QSettings opened for the port
    // alone would not see it, but the walk's first look-up parsed the group.
    QTest::newRow("a sub-section after the group")
            << "[SERVERINFO]\n" + server + "[SERVERINFO\\Proxy]\nhost=proxy\n";
    QTest::newRow("a sub-section before the group")
            << "[SERVERINFO\\Proxy]\nhost=proxy\n[SERVERINFO]\n" + server;
    // The sub-section sorts after SERVERS, unlike Proxy in the rows above.
    QTest::newRow("a sub-section after SERVERS") << "[SERVERINFO]\n" + server + "[SERVERINFO\\Z]\nx=1\n";
    QTest::newRow("sub-sections on both sides")
            << "[SERVERINFO\\A]\nx=1\n[SERVERINFO]\n" + server + "[SERVERINFO\\Z]\nx=1\n";
    // The size and entry 2 sit in [SERVERINFO\SERVERS] and entry 1 in a section of its own, so the
    // walk parses sections in the order it reaches them.
    QTest::newRow("the array's section parsed at its first entry")
            << QByteArray("[SERVERINFO]\nCURSERVERIP=10.0.0.5\n[SERVERINFO\\SERVERS]\nsize=2\n"
                          "2\\SERVERIP=10.0.0.5\n2\\SERVERPORT=8443\n[SERVERINFO\\SERVERS\\1]\n"
                          "SERVERIP=10.0.0.9\n");
    // The ports 1111 and 2222 show which section answered for the matching entry.
    QTest::newRow("an entry's section hides the array's")
            << QByteArray("[SERVERINFO]\nCURSERVERIP=10.0.0.5\nSERVERS\\size=2\n[SERVERINFO\\SERVERS]\n"
                          "1\\SERVERIP=10.0.0.5\n1\\SERVERPORT=1111\n[SERVERINFO\\SERVERS\\1\\X]\n"
                          "[SERVERINFO\\SERVERS\\2]\nSERVERIP=10.0.0.5\nSERVERPORT=2222\n");
    QTest::newRow("a parsed section no longer hides the array's")
            << QByteArray("[SERVERINFO]\nCURSERVERIP=10.0.0.5\nSERVERS\\size=2\n[SERVERINFO\\SERVERS]\n"
                          "2\\SERVERIP=10.0.0.5\n2\\SERVERPORT=8443\n[SERVERINFO\\SERVERS\\1]\n"
                          "SERVERIP=10.0.0.9\n");
    // Entry 1's port is 1111 in the array's section and 2222 in the entry's own section, with the
    // address only in the latter.
    QTest::newRow("the array's section parsed after an entry's")
            << QByteArray("[SERVERINFO]\nCURSERVERIP=10.0.0.5\nSERVERS\\size=1\n[SERVERINFO\\SERVERS]\n"
                          "1\\SERVERPORT=1111\n[SERVERINFO\\SERVERS\\1]\nSERVERIP=10.0.0.5\nSERVERPORT=2222\n");
    // The entry's own section comes first in the file with port 2222, and the group's definition
    // later with 1111.
    QTest::newRow("the later parsed of two sections wins")
            << QByteArray("[SERVERINFO\\SERVERS\\1]\nSERVERPORT=2222\n[SERVERINFO]\nCURSERVERIP=10.0.0.5\n"
                          "SERVERS\\size=1\nSERVERS\\1\\SERVERIP=10.0.0.5\nSERVERS\\1\\SERVERPORT=1111\n");
    // The size is 12 and only entry 12 is given, so the walk passes eleven entries without an
    // address before it finds the port.
    QTest::newRow("the array's section found past many entries")
            << QByteArray("[SERVERINFO]\nCURSERVERIP=10.0.0.5\nSERVERS\\size=12\n[SERVERINFO\\SERVERS]\n"
                          "12\\SERVERIP=10.0.0.5\n12\\SERVERPORT=8443\n[SERVERINFO\\SERVERS\\1\\A]\n");
    // A port stored as a @Variant payload rather than as text.
    QTest::newRow("a port kept as quint16")
            << QByteArray("[SERVERINFO]\nCURSERVERIP=10.0.0.5\nSERVERS\\size=1\n"
                          "SERVERS\\1\\SERVERIP=10.0.0.5\n"
                          "SERVERS\\1\\SERVERPORT=@Variant(\\0\\0\\0\\x85 \\xfb)\n");
    QTest::newRow("an address kept as a URL")
            << QByteArray("[SERVERINFO]\nCURSERVERIP=@Variant(\\0\\0\\0\\x11\\0\\0\\0\\b10.0.0.5)\n"
                          "SERVERS\\size=1\nSERVERS\\1\\SERVERIP=10.0.0.5\nSERVERS\\1\\SERVERPORT=8443\n");
    QTest::newRow("a size kept as a bool")
            << QByteArray("[SERVERINFO]\nCURSERVERIP=10.0.0.5\nSERVERS\\size=@Variant(\\0\\0\\0\\x1\\x1)\n"
                          "SERVERS\\1\\SERVERIP=10.0.0.5\nSERVERS\\1\\SERVERPORT=8443\n");
    QTest::newRow("a size kept as a double")
            << QByteArray("[SERVERINFO]\nCURSERVERIP=10.0.0.5\n"
                          "SERVERS\\size=@Variant(\\0\\0\\0\\x6@\\0\\x66\\x66\\x66\\x66\\x66\\x66)\n"
                          "SERVERS\\2\\SERVERIP=10.0.0.5\nSERVERS\\2\\SERVERPORT=8443\n");
}

// The reader answers the program's calls as one QSettings answers them, call
// by call, and the program's walk finds what the walk on QSettings finds.
void TestIniGroup::walk_readsWhatOneQSettingsReads()
{
    QFETCH(QByteArray, ini);

    compareWalks(ini);
}

// Thousands of files of the shapes real files and hand edits take, the same
// ones at every run.
void TestIniGroup::walk_generatedFilesReadAsOneQSettings()
{
    ClientFileGenerator generator(20261216);
    int named = 0;
    int found = 0;
    int hidden = 0;
    // Across the 4000 files the final check needs more than 2400 named (60%), more than 500 with a
    // port (12.5%) and more than 40 hidden (1%).
    for (int file = 0; file < 4000; ++file) {
        const QByteArray ini = generator.next();
        compareWalks(ini);
        // QVERIFY2 inside compareWalks returns only from compareWalks, so the loop must check for
        // a failure itself to stop at the first bad file.
        if (QTest::currentTestFailed())
            return;
        // The program's walk on the reader, counted to show the generated files take the intended
        // shapes.
        const ConfiguredServer server = configuredServer(IniGroup::parse(ini, QStringLiteral("SERVERINFO")));
        named += server.named;
        found += !server.port.isEmpty();
        // Each look-up on a reader of its own, as a QSettings opened for it.
        const auto fresh = [&ini](const QString &key) {
            return IniGroup::parse(ini, QStringLiteral("SERVERINFO")).value(key);
        };
        // At most four entries because the generator numbers at most four; only files whose walk
        // found a port are checked.
        for (int entry = 1; entry <= 4 && !server.port.isEmpty(); ++entry) {
            const QString prefix = QStringLiteral("SERVERS/%1/").arg(entry);
            if (fresh(prefix + QStringLiteral("SERVERIP")) == server.ip
                || fresh(prefix + QStringLiteral("SECONDSERVERIP")) == server.ip) {
                // A port that a fresh look-up reads differently from the one-QSettings walk counts
                // as hidden; these files test the difference between one QSettings and many.
                hidden += fresh(prefix + QStringLiteral("SERVERPORT")) != server.port;
                break;
            }
        }
    }
    // The files are of the shapes meant: many name a server, many a port, and
    // some a port that look-ups each on a fresh QSettings would not find.
    QVERIFY2(named > 2400 && found > 500 && hidden > 40,
             qPrintable(QStringLiteral("%1 named, %2 found, %3 hidden").arg(named).arg(found).arg(hidden)));
}

void TestIniGroup::parse_readsWhatQSettingsWrites_data()
{
    QTest::addColumn<QVariant>("written");
    // Whether the reader gives the text QSettings gives; otherwise an empty one.
    QTest::addColumn<bool>("decoded");

    for (const char *text : {"10.1.1.1", "", "English", "  blanks around  ", "tab\tinside",
                             "line\nbreak\r\n", "a,b", "semi;colon", "equals=sign",
                             "\"quoted\"", "back\\slash", "@at", "@@twice", "@String(x)",
                             "@Variant(\\0)", "\x01\x1f control", "简体中文",
                             "\x7f delete", "[bracket]", "0x10", "a\"b,c;d=e\\f g "}) {
        // The text doubles as the row name.
        QTest::newRow(text) << QVariant(QString::fromUtf8(text)) << true;
    }
    // A port written as an int.
    QTest::newRow("port as a number") << QVariant(8443) << true;
    QTest::newRow("negative number") << QVariant(-1) << true;
    // QStringLiteral takes its length from the literal, so the NUL and the b are kept.
    QTest::newRow("text with a NUL") << QVariant(QStringLiteral("a\0b")) << true;

    // Types QSettings writes as @Variant(...) or @DateTime(...).
    QTest::newRow("port as quint16") << QVariant::fromValue(quint16(8443)) << true;
    QTest::newRow("port as short") << QVariant::fromValue(short(-8443)) << true;
    QTest::newRow("port as float") << QVariant::fromValue(8443.0f) << true;
    QTest::newRow("float with a fraction") << QVariant::fromValue(0.1f) << true;
    QTest::newRow("port as quint8") << QVariant::fromValue(quint8(200)) << true;
    QTest::newRow("signed char") << QVariant::fromValue(static_cast<signed char>(-5)) << true;
    // A char, not an int.
    QTest::newRow("char") << QVariant::fromValue('x') << true;
    QTest::newRow("long") << QVariant::fromValue(-1234567890123L) << true;
    QTest::newRow("unsigned long") << QVariant::fromValue(1234567890123UL) << true;
    QTest::newRow("unsigned int") << QVariant(4000000000U) << true;
    QTest::newRow("64-bit number") << QVariant(Q_INT64_C(-9000000000)) << true;
    QTest::newRow("double") << QVariant(0.1) << true;
    QTest::newRow("bool") << QVariant(true) << true;
    QTest::newRow("character") << QVariant(QChar(0x4e2d)) << true;
    QTest::newRow("byte array") << QVariant(QByteArray("10.0.0.5\xff\x01")) << true;
    QTest::newRow("address as a URL") << QVariant(QUrl(QStringLiteral("10.0.0.5"))) << true;
    QTest::newRow("URL with a port and escapes")
            << QVariant(QUrl(QStringLiteral("https://桌面.example:8443/a%20b?q=%7E#x"))) << true;
    QTest::newRow("empty URL") << QVariant(QUrl()) << true;
    QTest::newRow("UUID") << QVariant(QUuid(QStringLiteral("{67c8770b-44f1-410a-ab9a-f9b5446f13ee}"))) << true;
    QTest::newRow("date") << QVariant(QDate(2026, 2, 28)) << true;
    QTest::newRow("no date") << QVariant(QDate()) << true;
    QTest::newRow("time") << QVariant(QTime(13, 5, 7, 9)) << true;
    QTest::newRow("date and time in UTC")
            << QVariant(QDateTime(QDate(2026, 12, 16), QTime(22, 0), Qt::UTC)) << true;
    QTest::newRow("date and time at an offset")
            << QVariant(QDateTime(QDate(2026, 12, 16), QTime(22, 0), Qt::OffsetFromUTC, 5400)) << true;
    QTest::newRow("local date and time")
            << QVariant(QDateTime(QDate(2026, 12, 16), QTime(22, 0, 1, 2))) << true;
    QTest::newRow("rectangle") << QVariant(QRect(1, 2, 3, 4)) << true;

    // Containers stay without a text, though Qt gives one for a single text.
    QTest::newRow("list of texts") << QVariant(QStringList{QStringLiteral("10.0.0.5")}) << true;
    // decoded false: the reader gives an empty text for this value, though QSettings gives one.
    QTest::newRow("list of one variant") << QVariant(QVariantList{QStringLiteral("10.0.0.5")}) << false;
    QTest::newRow("map") << QVariant(QVariantMap{{QStringLiteral("a"), 1}}) << false;
    // Named zones are left undecoded, unlike UTC, offsets and local time.
    QTest::newRow("date and time in a time zone")
            << QVariant(QDateTime(QDate(2026, 12, 16), QTime(22, 0), QTimeZone("Europe/Berlin"))) << false;
}

// The desktop client writes through QSettings; what QSettings reads back from
// what it wrote is the oracle.
void TestIniGroup::parse_readsWhatQSettingsWrites()
{
    QFETCH(QVariant, written);
    QFETCH(bool, decoded);

    const QString path = m_dir.filePath(QStringLiteral("written-%1.ini").arg(++m_files));
    {
        // The QSettings lives only in this block; its destructor writes the file, so readFile
        // below sees everything set.
        QSettings settings(path, QSettings::IniFormat);
        // The same codec as freshSettings, so writing and reading agree.
        settings.setIniCodec("UTF-8");
        settings.setValue(QStringLiteral("System/Language"), written);
        settings.setValue(QStringLiteral("System/Theme"), QStringLiteral("Dark"));
        settings.setValue(QStringLiteral("SERVERINFO/CURSERVERIP"), written);
        settings.beginGroup(QStringLiteral("SERVERINFO"));
        // beginWriteArray writes the size, here 2, when endArray runs.
        settings.beginWriteArray(QStringLiteral("SERVERS"));
        for (int i = 0; i < 2; ++i) {
            settings.setArrayIndex(i);
            settings.setValue(QStringLiteral("SERVERIP"), written);
            // Entry 1's port is the written value and entry 2's a plain 8444, so one port is
            // always readable text.
            settings.setValue(QStringLiteral("SERVERPORT"), i == 0 ? written : QVariant(8444));
        }
        settings.endArray();
        settings.endGroup();
    }
    // The bytes QSettings wrote become the file handed to both readers.
    const QByteArray ini = readFile(path);
    for (const auto &key : {qMakePair(QStringLiteral("System"), QStringLiteral("Language")),
                            qMakePair(QStringLiteral("System"), QStringLiteral("Theme")),
                            qMakePair(QStringLiteral("SERVERINFO"), QStringLiteral("CURSERVERIP")),
                            qMakePair(QStringLiteral("SERVERINFO"), QStringLiteral("SERVERS/size")),
                            qMakePair(QStringLiteral("SERVERINFO"), QStringLiteral("SERVERS/1/SERVERPORT")),
                            qMakePair(QStringLiteral("SERVERINFO"), QStringLiteral("SERVERS/2/SERVERIP")),
                            qMakePair(QStringLiteral("SERVERINFO"), QStringLiteral("SERVERS/2/SERVERPORT"))}) {
        const Read qt = qsettingsReads(ini, key.first + QLatin1Char('/') + key.second);
        // Language, every key ending in IP, and entry 1's port hold the written value; Theme, the
        // size and entry 2's port are the same in every row.
        const bool asWritten = key.second.endsWith(QLatin1String("IP")) || key.second == QLatin1String("Language")
                || key.second == QLatin1String("SERVERS/1/SERVERPORT");
        const IniGroup group = IniGroup::parse(ini, key.first);
        // Every key listed was written, so the reader must find each one whatever its value.
        QVERIFY(group.contains(key.second));
        // Keys holding the written value must read empty when the value is not to be decoded; the
        // rest must match Qt in every row.
        QCOMPARE(group.value(key.second), decoded || !asWritten ? qt.value : QString());
    }
    // The walks are compared only when the reader is meant to agree with Qt on every key.
    if (decoded)
        compareWalks(ini);
}

void TestIniGroup::parse_readsScalarVariantsAsQSettings_data()
{
    QTest::addColumn<QByteArray>("value");

    // Qt 4 numbered a quint16 133; Qt 5 reads its own 36 too.
    QTest::newRow("quint16 as Qt 4 numbers it") << variantText(bigEndian(133, 4) + bigEndian(8443, 2));
    QTest::newRow("quint16 as Qt 5 numbers it") << variantText(bigEndian(36, 4) + bigEndian(8443, 2));
    // quint32(-8443) wraps to 2^32 - 8443, so the four bytes are the int's two's-complement form.
    QTest::newRow("int") << variantText(bigEndian(2, 4) + bigEndian(quint32(-8443), 4));
    // Only two of the int's four bytes follow the type.
    QTest::newRow("int cut short") << variantText(bigEndian(2, 4) + bigEndian(8443, 2));
    QTest::newRow("no type") << QByteArray("@Variant()");
    // The type field itself stops after two of its four bytes.
    QTest::newRow("type cut short") << variantText(bigEndian(2, 2));
    QTest::newRow("bool of 2") << variantText(bigEndian(1, 4) + bigEndian(2, 1));
    QTest::newRow("float of four bytes") << variantText(bigEndian(135, 4) + bigEndian(0x45040000, 4));
    QTest::newRow("double infinity") << variantText(bigEndian(6, 4) + bigEndian(0x7ff0000000000000, 8));
    QTest::newRow("text") << QByteArray("@Variant(\\0\\0\\0\\n\\0\\0\\0\\x4\\0\\x41\\0\\x42)");
    QTest::newRow("null text") << variantText(bigEndian(10, 4) + bigEndian(0xffffffff, 4));
    // The explicit length 3 keeps both NULs.
    QTest::newRow("text of odd length") << variantText(bigEndian(10, 4) + bigEndian(3, 4) + QByteArray("\0A\0", 3));
    QTest::newRow("text longer than its bytes") << variantText(bigEndian(10, 4) + bigEndian(400, 4) + "\0A");
    QTest::newRow("text claiming 4 GB") << variantText(bigEndian(10, 4) + bigEndian(0xfffffffe, 4) + "\0A");
    // The explicit length 3 keeps the NUL between a and b.
    QTest::newRow("byte array with a NUL") << variantText(bigEndian(12, 4) + bigEndian(3, 4) + QByteArray("a\0b", 3));
    QTest::newRow("URL") << variantText(bigEndian(17, 4) + bigEndian(19, 4) + "HTTP://10.0.0.5:%38/");
    QTest::newRow("date of day 0") << variantText(bigEndian(14, 4) + bigEndian(0, 4));
    QTest::newRow("date") << variantText(bigEndian(14, 4) + bigEndian(2461386, 4));
    QTest::newRow("time past the day") << variantText(bigEndian(15, 4) + bigEndian(86400000, 4));
    QTest::newRow("time cut short") << variantText(bigEndian(15, 4));
    QTest::newRow("UUID cut short") << variantText(bigEndian(30, 4) + "0123456789");
    // "quint16" is 7 characters, plus its NUL that makes the 8 given in the length word.
    QTest::newRow("type by name") << variantText(bigEndian(127, 4) + bigEndian(8, 4) + QByteArray("quint16\0", 8)
                                                 + bigEndian(8443, 2));
    // The four-byte name "none" is written without a NUL.
    QTest::newRow("type by an unknown name") << variantText(bigEndian(127, 4) + bigEndian(4, 4) + "none" + bigEndian(1, 4));
    // Qt 4's stream numbers a type by name 127; Qt reads 1024, today's
    // number for it, and a number it moves down onto 1024 as one too.
    QTest::newRow("type by name, numbered 1024")
            << variantText(bigEndian(1024, 4) + bigEndian(8, 4) + QByteArray("quint16\0", 8) + bigEndian(8443, 2));
    QTest::newRow("type by name, numbered 1121")
            << variantText(bigEndian(1121, 4) + bigEndian(8, 4) + QByteArray("quint16\0", 8) + bigEndian(8443, 2));
    QTest::newRow("unknown type number") << variantText(bigEndian(5000, 4) + bigEndian(1, 4));
    // A date and time in @Variant: Qt 4's stream kept its own time spec, of
    // which 2 is UTC, 3 an offset it gives no seconds for, and every other
    // number a local time.
    for (const int spec : {-1, 0, 1, 2, 3, 4, 9}) {
        QTest::newRow(qPrintable(QStringLiteral("date and time of Qt 4's spec %1").arg(spec)))
                << variantText(bigEndian(16, 4) + bigEndian(2461386, 4) + bigEndian(3600000, 4)
                               + bigEndian(quint8(spec), 1));
    }
    QTest::newRow("date and time of Qt 4 cut short")
            << variantText(bigEndian(16, 4) + bigEndian(2461386, 4) + bigEndian(3600000, 2));
    // The @DateTime( prefix around a payload whose type word is not the date-and-time one.
    QTest::newRow("float in @DateTime") << variantText(bigEndian(38, 4) + bigEndian(0, 1) + bigEndian(0x40C0000000000000, 8),
                                                      "@DateTime(");
    QTest::newRow("date and time in UTC")
            << variantText(bigEndian(16, 4) + bigEndian(0, 1) + bigEndian(2461386, 8) + bigEndian(3600000, 4)
                                   + bigEndian(1, 1),
                           "@DateTime(");
    // Raw UTF-8 bytes inside the payload in place of escapes.
    QTest::newRow("payload bytes beyond Latin-1") << QByteArray("@Variant(\\0\\0\\0\\x2\\0\\0\xe4\xb8\xad)");
    QTest::newRow("payload in raw bytes") << QByteArray("@Variant(\\0\\0\\0\\x2\\0\\0 \xfb)");
}

// Payloads of one scalar value, as a hand edit or another writer leaves them,
// read as QSettings reads them; Qt's loader is safe with these.
void TestIniGroup::parse_readsScalarVariantsAsQSettings()
{
    QFETCH(QByteArray, value);

    // The payload fills five keys, the size and the port among them, so compareWalks meets it at
    // every step of the walk.
    const QByteArray ini = "[System]\nLanguage=" + value + "\n[SERVERINFO]\nCURSERVERIP=" + value
            + "\nSERVERS\\size=" + value + "\nSERVERS\\1\\SERVERIP=" + value + "\nSERVERS\\1\\SERVERPORT="
            + value + '\n';
    // Only Language and CURSERVERIP are compared directly here.
    for (const auto &key : {qMakePair(QStringLiteral("System"), QStringLiteral("Language")),
                            qMakePair(QStringLiteral("SERVERINFO"), QStringLiteral("CURSERVERIP"))}) {
        const Read qt = qsettingsReads(ini, key.first + QLatin1Char('/') + key.second);
        QCOMPARE(IniGroup::parse(ini, key.first).value(key.second), qt.value);
    }
    compareWalks(ini);
}

void TestIniGroup::parse_readsWithoutCodecAsQSettings_data()
{
    QTest::addColumn<QByteArray>("ini");

    QTest::newRow("ASCII") << QByteArray("[commoninfo]\nproductname=Mirtane OS\n");
    QTest::newRow("Latin-1 bytes") << QByteArray("[commoninfo]\nproductname=Syst\xe8me\n");
    QTest::newRow("UTF-8 bytes") << QByteArray("[commoninfo]\nproductname=\xe6\xa1\x8c\xe9\x9d\xa2\n");
    QTest::newRow("UTF-8 after a byte order mark")
            << QByteArray("\xef\xbb\xbf[commoninfo]\nproductname=\xe6\xa1\x8c\xe9\x9d\xa2\n");
    QTest::newRow("escapes") << QByteArray("[commoninfo]\nproductname=\\xe9\\x6587 \\351\n");
    QTest::newRow("byte array") << QByteArray("[commoninfo]\nproductname=@ByteArray(\xe6\xa1\x8c)\n");
    QTest::newRow("quoted") << QByteArray("[commoninfo]\nproductname=\" Syst\xe8me \"\n");
}

// The terminal agent's product file is read without a codec, as Qt 5 then
// reads it: Latin-1, or UTF-8 after a byte order mark.
void TestIniGroup::parse_readsWithoutCodecAsQSettings()
{
    QFETCH(QByteArray, ini);

    const QString path = m_dir.filePath(QStringLiteral("product-%1.ini").arg(++m_files));
    writeFile(path, ini);
    // No setIniCodec: QSettings reads with its default, which the reader must match.
    const QSettings settings(path, QSettings::IniFormat);
    // TextCodec::None asks the reader for that same default.
    const IniGroup group = IniGroup::parse(ini, QStringLiteral("commoninfo"), IniGroup::TextCodec::None);
    QVERIFY(group.contains(QStringLiteral("productname")));
    QCOMPARE(group.value(QStringLiteral("productname")),
             settings.value(QStringLiteral("commoninfo/productname")).toString());
}

void TestIniGroup::parse_leavesVariantsUndecoded_data()
{
    QTest::addColumn<QByteArray>("value");

    QTest::newRow("list nested 40,000 deep") << nestedListVariant(40000);
    QTest::newRow("region of 20,000 nested unions") << nestedRegionVariant(20000);
    QTest::newRow("list claiming 268 million entries") << undecodableIniValue();
    // The payload wrapped in quotes.
    QTest::newRow("@Variant in quotes") << "\"" + nestedListVariant(40000) + "\"";
    // The payload as the second element of a list.
    QTest::newRow("list with a @Variant element") << "x, " + nestedListVariant(40000);
}

// Neither the value nor its neighbours go near Qt's variant loader: the key
// is there, empty, and the rest of the group reads as it stands.
void TestIniGroup::parse_leavesVariantsUndecoded()
{
    QFETCH(QByteArray, value);

    // The payload sits in three keys between ordinary ones: Theme before it, Note after, and
    // CURSERVERIP in the other group.
    const QByteArray ini = "[System]\nTheme=Dark\nLanguage=" + value
            + "\nNote=" + value + "\n[SERVERINFO]\nCURSERVERIP=10.1.1.1\nNOTE=" + value + '\n';
    QElapsedTimer timer;
    timer.start();
    // Both groups are parsed inside the timed span, the second past the payload lines.
    const IniGroup system = IniGroup::parse(ini, QStringLiteral("System"));
    const IniGroup servers = IniGroup::parse(ini, QStringLiteral("SERVERINFO"));
    // Decoding the region took half a minute.
    QVERIFY2(timer.elapsed() < 10000, qPrintable(QString::number(timer.elapsed()) + " ms"));
    // The key is present, but its value is empty.
    QVERIFY(system.contains(QStringLiteral("Language")));
    QCOMPARE(system.value(QStringLiteral("Language")), QString());
    QCOMPARE(system.value(QStringLiteral("Theme")), QStringLiteral("Dark"));
    QCOMPARE(servers.value(QStringLiteral("CURSERVERIP")), QStringLiteral("10.1.1.1"));
    // NOTE, which holds the payload, is still found in SERVERINFO.
    QVERIFY(servers.contains(QStringLiteral("NOTE")));
}

void TestIniGroup::parse_leavesOddDateTimesUndecoded_data()
{
    QTest::addColumn<QByteArray>("value");

    // Qt opens the zone file a zoned date and time names, below its zone
    // directory; a FIFO there holds it for ever.
    const QString fifo = m_dir.filePath(QStringLiteral("zone-fifo"));
    makeFifo(fifo);
    // Eight ".." steps lead up from Qt's zone directory to the root, and from there the FIFO's
    // absolute path carries on; streamText gives the name in QDataStream's text form.
    QTest::newRow("date and time in a zone named by a FIFO")
            << dateTimeText(Qt::TimeZone, streamText(QStringLiteral("../../../../../../../..") + fifo));
    // Spec numbers past Qt's own give dates and times of no one spec.
    QTest::newRow("date and time of spec 5") << dateTimeText(5);
    // Spec 64, like spec 5 above, lies past Qt's own spec numbers.
    QTest::newRow("date and time of spec 64") << dateTimeText(64);
}

// A date and time that is not in local time, UTC or at an offset stays
// without a text, and what its payload names is never opened.
void TestIniGroup::parse_leavesOddDateTimesUndecoded()
{
    QFETCH(QByteArray, value);

    const QByteArray ini = "[System]\nLanguage=" + value + "\nTheme=Dark\n";
    // The parse and both look-ups run inside withinHangLimit under the label "IniGroup::value".
    const Read read = withinHangLimit("IniGroup::value", [&ini] {
        const IniGroup system = IniGroup::parse(ini, QStringLiteral("System"));
        return Read{system.contains(QStringLiteral("Language")), system.value(QStringLiteral("Language"))};
    });
    // The key still counts as present, though its value is empty.
    QVERIFY(read.contains);
    QCOMPARE(read.value, QString());
}

// The payloads are what they claim: a shallow one of each shape, decoded by
// QSettings, is the nested list or the square.
void TestIniGroup::hostileVariants_areWhatQtDecodes()
{
    // Depth-3 payloads of the same builders decode quickly, so QSettings itself can show their
    // shape.
    QScopedPointer<QSettings> settings(freshSettings(
            "[System]\nList=" + nestedListVariant(3) + "\nRegion=" + nestedRegionVariant(3) + '\n'));
    QVariant list = settings->value(QStringLiteral("System/List"));
    int depth = 0;
    // Unwraps one-element lists; a list of another size, or a non-list, stops it.
    while (list.type() == QVariant::List && list.toList().size() == 1) {
        list = list.toList().first();
        ++depth;
    }
    // The innermost value is an empty list, reached after exactly 3 unwraps.
    QCOMPARE(list.type(), QVariant::List);
    QCOMPARE(list.toList().size(), 0);
    QCOMPARE(depth, 3);

    const QVariant region = settings->value(QStringLiteral("System/Region"));
    // The region must be the 10 by 10 square at the origin.
    QCOMPARE(region.userType(), int(QMetaType::QRegion));
    QCOMPARE(region.value<QRegion>(), QRegion(0, 0, 10, 10));
}

QTEST_GUILESS_MAIN(TestIniGroup)
#include "test_ini_group.moc"
