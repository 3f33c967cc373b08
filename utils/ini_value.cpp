#include "ini_value.h"

#include "variant_payload.h"

namespace {

// How many arguments Qt splits the parenthesised part of a geometry form
// into: one per blank and per closing parenthesis after `open`.
int geometryArguments(const QString &text, int open)
{
    int count = 0;
    for (int i = open + 1; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char(' ') || text.at(i) == QLatin1Char(')'))
            ++count;
    }
    return count;
}

} // namespace

QVariant iniValue(const QString &text)
{
    if (!text.startsWith(QLatin1Char('@')))
        return QVariant(text);
    if (text.endsWith(QLatin1Char(')'))) {
        if (text.startsWith(QLatin1String("@ByteArray(")))
            return QVariant(text.midRef(11, text.size() - 12).toLatin1());
        if (text.startsWith(QLatin1String("@String(")))
            return QVariant(text.mid(8, text.size() - 9));
        // The payload runs to the end, closing parenthesis included.
        if (text.startsWith(QLatin1String("@Variant(")))
            return decodeScalarPayload(text.midRef(9).toLatin1(), false);
        if (text.startsWith(QLatin1String("@DateTime(")))
            return decodeScalarPayload(text.midRef(10).toLatin1(), true);
        // A rectangle, size or point holds no text; with the wrong number of
        // arguments it is no such form, and reads as it stands.
        if ((text.startsWith(QLatin1String("@Rect(")) && geometryArguments(text, 5) == 4)
            || (text.startsWith(QLatin1String("@Size(")) && geometryArguments(text, 5) == 2)
            || (text.startsWith(QLatin1String("@Point(")) && geometryArguments(text, 6) == 2)) {
            return QVariant();
        }
        if (text == QLatin1String("@Invalid()"))
            return QVariant();
    }
    if (text.startsWith(QLatin1String("@@")))
        return QVariant(text.mid(1));
    return QVariant(text);
}
