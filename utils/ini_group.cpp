#include "ini_group.h"

#include "ini_value.h"

#include <QMap>
#include <QTextCodec>
#include <QVector>

#include <algorithm>
#include <iterator>
#include <limits>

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

// The number n of an array entry as QSettings writes it, from 1, without
// leading zeros; -1 for any other text.
qint64 entryNumber(const QStringRef &digits)
{
    if (digits.isEmpty() || digits.size() > 10 || digits.at(0) == QLatin1Char('0'))
        return -1;
    qint64 number = 0;
    for (const QChar digit : digits) {
        if (digit < QLatin1Char('0') || digit > QLatin1Char('9'))
            return -1;
        number = number * 10 + (digit.unicode() - '0');
    }
    return number <= std::numeric_limits<int>::max() ? number : -1;
}

constexpr qint64 noEntry = std::numeric_limits<qint64>::max();

// The first n from `from` on whose key arrayPrefix + n + tail sorts before
// `bound`. Among the numbers of one length the keys sort as the numbers do,
// so the first of each length is the only one to try.
qint64 firstEntryBefore(const QString &arrayPrefix, const QString &tail, qint64 from,
                        const QString &bound)
{
    qint64 lowest = 1;
    for (int length = 1; length <= 10; ++length, lowest *= 10) {
        const qint64 candidate = std::max(from, lowest);
        if (candidate >= lowest * 10)
            continue;
        if (arrayPrefix + QString::number(candidate) + tail < bound)
            return candidate;
    }
    return noEntry;
}

} // namespace

IniGroup IniGroup::parse(const QByteArray &data, const QString &group, TextCodec textCodec)
{
    static const QTextCodec *const utf8 = QTextCodec::codecForName("UTF-8");
    const bool byteOrderMark = data.startsWith("\xEF\xBB\xBF");

    IniGroup result;
    result.m_data = data;
    // Qt takes a byte order mark for the UTF-8 codec, unless one is set.
    result.m_codec = textCodec == TextCodec::Utf8 || byteOrderMark ? utf8 : nullptr;
    result.m_prefix = group + QLatin1Char('/');

    // Only the sections of the group can ever be parsed for its keys: any
    // name that sorts between the group's and one of its keys starts with the
    // group's name. A name may come more than once; Qt reads the parts as one
    // section, in file order.
    QString current; // the general section comes first
    int currentStart = 0;
    auto endSection = [&](int end) {
        if (!current.startsWith(result.m_prefix))
            return;
        int index = result.m_sectionByName.value(current, -1);
        if (index == -1) {
            index = result.m_sections.size();
            result.m_sections.append({current, {}, false, {}});
            result.m_parsedAs.append(0);
            result.m_sectionByName.insert(current, index);
            result.m_unparsed.insert(current, index);
        }
        result.m_sections[index].parts.append({currentStart, end});
    };

    int pos = byteOrderMark ? 3 : 0;
    Line line;
    while (readLine(data, data.size(), pos, line)) {
        if (data.at(line.start) != '[')
            continue;
        endSection(line.start);
        current = sectionName(data, line);
        currentStart = pos;
    }
    endSection(data.size());
    return result;
}

const QHash<QString, IniGroup::Span> &IniGroup::valuesOf(int index) const
{
    Section &section = m_sections[index];
    if (section.read)
        return section.values;
    section.read = true;
    for (const Span &part : qAsConst(section.parts)) {
        int pos = part.begin;
        Line line;
        while (readLine(m_data, part.end, pos, line)) {
            if (line.equals == -1)
                continue;
            int keyEnd = line.equals;
            while (keyEnd > line.start && (m_data.at(keyEnd - 1) == ' ' || m_data.at(keyEnd - 1) == '\t'))
                --keyEnd;
            QString key;
            appendUnescapedKey(m_data, line.start, keyEnd, key);
            // A later line replaces an earlier one.
            section.values.insert(key, {line.equals + 1, line.start + line.length});
        }
    }
    return section.values;
}

// Qt parses the last unparsed section whose name sorts at or before the key,
// when that name is a prefix of the key.
void IniGroup::parseSectionFor(const QString &fullKey) const
{
    auto section = m_unparsed.upperBound(fullKey);
    if (section == m_unparsed.begin())
        return;
    --section;
    if (!fullKey.startsWith(section.key()))
        return;
    m_parsedAs[section.value()] = ++m_parses;
    m_unparsed.erase(section);
}

// The key's value in the parsed sections; of two sections that give the same
// key, the one parsed later replaced the other.
const IniGroup::Span *IniGroup::find(const QString &fullKey) const
{
    const Span *found = nullptr;
    int foundIn = 0;
    for (int slash = fullKey.indexOf(QLatin1Char('/'), m_prefix.size() - 1); slash != -1;
         slash = fullKey.indexOf(QLatin1Char('/'), slash + 1)) {
        const int index = m_sectionByName.value(fullKey.left(slash + 1), -1);
        if (index == -1 || m_parsedAs.at(index) <= foundIn)
            continue;
        const QHash<QString, Span> &values = valuesOf(index);
        const auto value = values.constFind(fullKey.mid(slash + 1));
        if (value != values.constEnd()) {
            found = &value.value();
            foundIn = m_parsedAs.at(index);
        }
    }
    return found;
}

QVariant IniGroup::lookUp(const QString &key) const
{
    const QString fullKey = m_prefix + key;
    parseSectionFor(fullKey);
    const Span *span = find(fullKey);
    if (!span)
        return QVariant();
    QString text;
    // A list has no text.
    if (unescapeValue(m_data, span->begin, span->end, m_codec, text))
        return QVariant();
    return iniValue(text);
}

bool IniGroup::contains(const QString &key) const
{
    const QString fullKey = m_prefix + key;
    parseSectionFor(fullKey);
    return find(fullKey) != nullptr;
}

QString IniGroup::value(const QString &key) const
{
    return lookUp(key).toString();
}

int IniGroup::arraySize(const QString &array) const
{
    return lookUp(array + QStringLiteral("/size")).toInt();
}

const QVector<qint64> &IniGroup::entriesNamed(const QString &arrayPrefix, const QString &key) const
{
    const QString cacheKey = arrayPrefix + QChar() + key;
    const auto cached = m_entries.constFind(cacheKey);
    if (cached != m_entries.constEnd())
        return cached.value();

    const QString tail = QLatin1Char('/') + key;
    QVector<qint64> numbers;
    auto add = [&](const QString &digitsAndTail) {
        if (!digitsAndTail.endsWith(tail))
            return;
        const qint64 number = entryNumber(digitsAndTail.leftRef(digitsAndTail.size() - tail.size()));
        if (number > 0)
            numbers.append(number);
    };
    for (int index = 0; index < m_sections.size(); ++index) {
        const QString name = m_sections.at(index).name;
        if (name.startsWith(arrayPrefix)) {
            const QString rest = name.mid(arrayPrefix.size());
            // Longer than any number: neither the section nor its keys name an entry.
            if (rest.size() > 11 + tail.size())
                continue;
            const qint64 number = entryNumber(rest.leftRef(rest.size() - 1));
            if (number > 0)
                numbers.append(number);
            const QHash<QString, Span> &values = valuesOf(index);
            for (auto value = values.cbegin(); value != values.cend(); ++value)
                add(rest + value.key());
        } else if (arrayPrefix.startsWith(name)) {
            const QString needed = arrayPrefix.mid(name.size());
            const QHash<QString, Span> &values = valuesOf(index);
            for (auto value = values.cbegin(); value != values.cend(); ++value) {
                if (value.key().startsWith(needed))
                    add(value.key().mid(needed.size()));
            }
        }
    }
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    return m_entries.insert(cacheKey, numbers).value();
}

qint64 IniGroup::nextArrayEntry(const QString &array, const QString &key, qint64 from) const
{
    const QString arrayPrefix = m_prefix + array + QLatin1Char('/');
    const QString tail = QLatin1Char('/') + key;

    // An entry that a line or a section names.
    const QVector<qint64> &named = entriesNamed(arrayPrefix, key);
    const auto first = std::lower_bound(named.cbegin(), named.cend(), from);
    qint64 next = first == named.cend() ? noEntry : *first;

    // A section whose name is a prefix of every entry's key, such as the
    // group's or the array's own, is parsed at the first entry whose key sorts
    // before the next unparsed section.
    for (int slash = arrayPrefix.indexOf(QLatin1Char('/'), m_prefix.size() - 1); slash != -1;
         slash = arrayPrefix.indexOf(QLatin1Char('/'), slash + 1)) {
        const auto section = m_unparsed.constFind(arrayPrefix.left(slash + 1));
        if (section == m_unparsed.constEnd())
            continue;
        const auto following = std::next(section);
        next = std::min(next, following == m_unparsed.constEnd()
                                      ? from
                                      : firstEntryBefore(arrayPrefix, tail, from, following.key()));
    }
    return next;
}
