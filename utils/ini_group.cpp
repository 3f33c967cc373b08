#include "ini_group.h"

#include <QMap>
#include <QTextCodec>
#include <QVector>

#include <algorithm>
#include <iterator>

// The grammar is that of Qt 5.15's INI reader, step by step, so that a
// hand-edited file reads as the desktop client itself would read it.

namespace {

bool isSpace(char ch)
{
    return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r';
}

bool isSpecial(char ch)
{
    return ch == '\n' || ch == '\r' || ch == '"' || ch == ';' || ch == '=' || ch == '\\';
}

bool isHexDigit(char ch)
{
    return (ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'F') || (ch >= 'a' && ch <= 'f');
}

bool isOctalDigit(char ch)
{
    return ch >= '0' && ch <= '7';
}

int hexValue(char ch)
{
    return ch <= '9' ? ch - '0' : (ch | 0x20) - 'a' + 10;
}

struct Span
{
    int begin;
    int end;
};

// One logical line: a quoted stretch or a backslash carries a line across
// line breaks, and a semicolon outside quotes ends it.
struct Line
{
    int start = 0;
    int length = 0;
    int equals = -1; // the first '=' outside quotes, or -1
};

// Reads the line that follows `pos` in data up to `end`, skipping blank and
// comment lines; false at the end.
bool readLine(const QByteArray &data, int end, int &pos, Line &line)
{
    bool inQuotes = false;
    line.equals = -1;
    int start = pos;
    while (start < end && isSpace(data.at(start)))
        ++start;

    int i = start;
    bool ended = false;
    while (i < end && !ended) {
        const char ch = data.at(i++);
        if (!isSpecial(ch))
            continue;
        switch (ch) {
        case '=':
            if (!inQuotes && line.equals == -1)
                line.equals = i - 1;
            break;
        case '\n':
        case '\r':
            if (i == start + 1) {
                ++start;
            } else if (!inQuotes) {
                --i;
                ended = true;
            }
            break;
        case '\\':
            if (i < end) {
                const char escaped = data.at(i++);
                if (i < end) {
                    const char next = data.at(i);
                    if ((escaped == '\n' && next == '\r') || (escaped == '\r' && next == '\n'))
                        ++i;
                }
            }
            break;
        case '"':
            inQuotes = !inQuotes;
            break;
        default: // ';'
            if (i == start + 1) {
                while (i < end && data.at(i) != '\n' && data.at(i) != '\r')
                    ++i;
                while (i < end && isSpace(data.at(i)))
                    ++i;
                start = i;
            } else if (!inQuotes) {
                --i;
                ended = true;
            }
            break;
        }
    }
    pos = i;
    line.start = start;
    line.length = i - start;
    return line.length > 0;
}

// Appends the key in key[from, to) to `result`: each byte a Latin-1
// character, a backslash a slash, %XX and %UXXXX hexadecimal character codes.
void appendUnescapedKey(const QByteArray &key, int from, int to, QString &result)
{
    int i = from;
    while (i < to) {
        const char ch = key.at(i);
        if (ch == '\\') {
            result += QLatin1Char('/');
            ++i;
            continue;
        }
        if (ch != '%' || i == to - 1) {
            result += QLatin1Char(ch);
            ++i;
            continue;
        }
        int digits = 2;
        int first = i + 1;
        if (key.at(first) == 'U') {
            ++first;
            digits = 4;
        }
        bool number = false;
        const int code = first + digits > to ? 0 : key.mid(first, digits).toInt(&number, 16);
        if (!number) {
            result += QLatin1Char('%');
            ++i;
            continue;
        }
        result += QChar(code);
        i = first + digits;
    }
}

// The name of the section whose header is `line`, with the slash that ends
// every name but the general section's, which is empty.
QString sectionName(const QByteArray &data, const Line &line)
{
    // Only the header's own line is searched: looking further would cost a
    // scan of the rest of the file for each header that lacks its ']'.
    const char *lineBegin = data.constData() + line.start;
    const char *lineEnd = lineBegin + line.length;
    const char *close = std::find(lineBegin + 1, lineEnd, ']');
    QByteArray name = QByteArray(lineBegin + 1, int(close - lineBegin - 1)).trimmed();

    // Compared as C strings, as Qt compares them: up to a NUL.
    if (qstricmp(name.constData(), "general") == 0)
        return QString();
    QString result;
    if (qstricmp(name.constData(), "%general") == 0)
        result = QLatin1String(name.constData() + 1);
    else
        appendUnescapedKey(name, 0, name.size(), result);
    return result + QLatin1Char('/');
}

void chopTrailingSpaces(QString &text, int limit)
{
    int n = text.size();
    while (n > limit && (text.at(n - 1) == QLatin1Char(' ') || text.at(n - 1) == QLatin1Char('\t')))
        --n;
    text.truncate(n);
}

// Reads the value in data[from, to) into `result`: quotes, backslash escapes
// and text in `codec`, Latin-1 without one, as QSettings decodes it. True
// when it is a list (a comma outside quotes), whose elements are not kept:
// QVariant::toString gives no text for a list.
bool unescapeValue(const QByteArray &data, int from, int to, const QTextCodec *codec,
                   QString &result)
{
    static const char escapeCodes[][2] = {{'a', '\a'}, {'b', '\b'}, {'f', '\f'}, {'n', '\n'},
                                          {'r', '\r'}, {'t', '\t'}, {'v', '\v'}, {'"', '"'},
                                          {'?', '?'}, {'\'', '\''}, {'\\', '\\'}};

    enum class State { SkipSpaces, Normal, HexEscape, OctalEscape };
    State state = State::SkipSpaces;
    bool isList = false;
    bool inQuotes = false;
    bool quoted = false;
    uint escape = 0;
    int i = from;

    for (;;) {
        if (state == State::SkipSpaces) {
            while (i < to && (data.at(i) == ' ' || data.at(i) == '\t'))
                ++i;
            state = State::Normal;
        } else if (state == State::HexEscape || state == State::OctalEscape) {
            const bool hex = state == State::HexEscape;
            while (i < to && (hex ? isHexDigit(data.at(i)) : isOctalDigit(data.at(i)))) {
                escape = hex ? (escape << 4) + uint(hexValue(data.at(i)))
                             : (escape << 3) + uint(data.at(i) - '0');
                ++i;
            }
            result += QChar(escape);
            if (i >= to)
                return isList;
            state = State::Normal;
        }

        // Trailing blanks are dropped, but none that an escape wrote.
        int chopLimit = result.size();
        bool moved = false; // on to another state, or to Normal afresh
        while (i < to && !moved) {
            const char ch = data.at(i);
            if (ch == '\\') {
                ++i;
                if (i >= to)
                    return isList;
                const char code = data.at(i++);
                const auto simple = std::find_if(std::begin(escapeCodes), std::end(escapeCodes),
                                                 [code](const char *entry) { return entry[0] == code; });
                if (simple != std::end(escapeCodes)) {
                    result += QLatin1Char((*simple)[1]);
                    moved = true;
                    continue;
                }
                if (code == 'x') {
                    escape = 0;
                    if (i >= to)
                        return isList;
                    if (isHexDigit(data.at(i))) {
                        state = State::HexEscape;
                        moved = true;
                        continue;
                    }
                } else if (isOctalDigit(code)) {
                    escape = uint(code - '0');
                    state = State::OctalEscape;
                    moved = true;
                    continue;
                } else if (code == '\n' || code == '\r') {
                    // A line continuation; \r\n and \n\r count as one break.
                    if (i < to) {
                        const char next = data.at(i);
                        if ((next == '\n' || next == '\r') && next != code)
                            ++i;
                    }
                }
                // Any other escaped character is dropped.
                chopLimit = result.size();
            } else if (ch == '"') {
                ++i;
                quoted = true;
                inQuotes = !inQuotes;
                if (!inQuotes) {
                    state = State::SkipSpaces;
                    moved = true;
                }
            } else if (ch == ',' && !inQuotes) {
                if (!quoted)
                    chopTrailingSpaces(result, chopLimit);
                isList = true;
                result.clear();
                quoted = false;
                ++i;
                state = State::SkipSpaces;
                moved = true;
            } else {
                int j = i + 1;
                while (j < to && data.at(j) != '\\' && data.at(j) != '"' && data.at(j) != ',')
                    ++j;
                // Each stretch on its own, as Qt decodes it.
                result += codec ? codec->toUnicode(data.constData() + i, j - i)
                                : QString::fromLatin1(data.constData() + i, j - i);
                i = j;
            }
        }
        if (moved)
            continue;
        if (!quoted)
            chopTrailingSpaces(result, chopLimit);
        return isList;
    }
}

// What QVariant::toString gives for the value QSettings makes of `value`,
// short of decoding anything through the variant loader.
QString textOf(const QString &value)
{
    if (!value.startsWith(QLatin1Char('@')))
        return value;
    if (value.endsWith(QLatin1Char(')'))) {
        if (value.startsWith(QLatin1String("@ByteArray(")))
            return QString::fromUtf8(value.midRef(11, value.size() - 12).toLatin1().constData());
        if (value.startsWith(QLatin1String("@String(")))
            return value.mid(8, value.size() - 9);
        for (const char *undecoded : {"@Variant(", "@DateTime(", "@Rect(", "@Size(", "@Point("}) {
            if (value.startsWith(QLatin1String(undecoded)))
                return QString();
        }
        if (value == QLatin1String("@Invalid()"))
            return QString();
    }
    if (value.startsWith(QLatin1String("@@")))
        return value.mid(1);
    return value;
}

} // namespace

IniGroup IniGroup::parse(const QByteArray &data, const QString &group, TextCodec textCodec)
{
    static const QTextCodec *const utf8 = QTextCodec::codecForName("UTF-8");
    const QTextCodec *const codec = textCodec == TextCodec::Utf8 ? utf8 : nullptr;
    const QString prefix = group + QLatin1Char('/');

    // The sections of the group by name, each with its parts in file order:
    // a name may come more than once, and Qt reads the parts as one section.
    QMap<QString, QVector<Span>> sections;
    QString current; // the general section comes first
    int currentStart = 0;
    auto endSection = [&](int end) {
        if (current.startsWith(prefix))
            sections[current].append({currentStart, end});
    };

    int pos = data.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    Line line;
    while (readLine(data, data.size(), pos, line)) {
        if (data.at(line.start) != '[')
            continue;
        endSection(line.start);
        current = sectionName(data, line);
        currentStart = pos;
    }
    endSection(data.size());

    // Qt looks a key up in one section only, the last whose name sorts at or
    // before the key, and finds nothing when that section's name is no prefix
    // of the key. So a key is seen only when it sorts before the next section.
    IniGroup result;
    for (auto section = sections.cbegin(); section != sections.cend(); ++section) {
        const auto next = std::next(section);
        for (const Span &part : section.value()) {
            int linePos = part.begin;
            while (readLine(data, part.end, linePos, line)) {
                if (line.equals == -1)
                    continue;
                int keyEnd = line.equals;
                while (keyEnd > line.start
                       && (data.at(keyEnd - 1) == ' ' || data.at(keyEnd - 1) == '\t')) {
                    --keyEnd;
                }
                QString key = section.key();
                appendUnescapedKey(data, line.start, keyEnd, key);
                if (next != sections.cend() && !(key < next.key()))
                    continue;
                QString value;
                const bool list = unescapeValue(data, line.equals + 1, line.start + line.length, codec, value);
                // A later line replaces an earlier one.
                result.m_values.insert(key.mid(prefix.size()), list ? QString() : textOf(value));
            }
        }
    }
    return result;
}

bool IniGroup::contains(const QString &key) const
{
    return m_values.contains(key);
}

QString IniGroup::value(const QString &key) const
{
    return m_values.value(key);
}

QStringList IniGroup::keys() const
{
    return m_values.keys();
}
