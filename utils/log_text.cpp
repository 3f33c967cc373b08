#include "log_text.h"

namespace {

// The length of the longest prefix of `utf8` within the bound that does not
// end inside a character.
int cutPoint(const QByteArray &utf8)
{
    int cut = logTextBytes;
    while (cut > 0 && (uchar(utf8.at(cut)) & 0xc0) == 0x80)
        --cut;
    return cut;
}

} // namespace

QString leftOutNote(qint64 count, const char *what)
{
    return QStringLiteral("[%1 %2 left out]").arg(count).arg(QLatin1String(what));
}

QByteArray logText(const QByteArray &text)
{
    if (text.size() <= logTextBytes)
        return text;
    const int cut = cutPoint(text);
    return text.left(cut) + ' ' + leftOutNote(text.size() - cut, "bytes").toLatin1();
}

QString logText(const QString &text)
{
    // A UTF-16 unit takes at most three bytes of UTF-8.
    if (text.size() <= logTextBytes / 3)
        return text;
    const QByteArray utf8 = text.toUtf8();
    if (utf8.size() <= logTextBytes)
        return text;
    const int cut = cutPoint(utf8);
    return QString::fromUtf8(utf8.left(cut)) + QLatin1Char(' ')
           + leftOutNote(utf8.size() - cut, "bytes");
}

QList<QByteArray> logText(const QList<QByteArray> &lines)
{
    qint64 bytes = -1; // the last line has no line feed
    for (const QByteArray &line : lines)
        bytes += line.size() + 1;
    if (bytes <= logTextBytes)
        return lines;
    QByteArray joined = lines.first();
    for (int i = 1; i < lines.size() && joined.size() <= logTextBytes; ++i)
        joined += '\n' + lines.at(i);
    const int cut = cutPoint(joined);
    QList<QByteArray> kept = joined.left(cut).split('\n');
    kept.last() += ' ' + leftOutNote(bytes - cut, "bytes").toLatin1();
    return kept;
}
