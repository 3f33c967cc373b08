#include "hostile_variants.h"

#include <QtEndian>

namespace {

// Qt 4's type numbers, which QSettings' @Variant form uses.
constexpr quint32 variantListType = 9;
constexpr quint32 regionType = 72;
// QRegion's stream operations.
constexpr quint32 regionSetRect = 1;
constexpr quint32 regionUnion = 6;

void appendNumber(QByteArray &bytes, quint32 number)
{
    char bigEndian[4];
    qToBigEndian(number, bigEndian);
    bytes.append(bigEndian, 4);
}

// Every byte as an escape: \0, or \x and its hexadecimal value. The next
// escape's backslash ends each one.
QByteArray variantValue(const QByteArray &stream)
{
    QByteArray value = "@Variant(";
    value.reserve(9 + 4 * stream.size() + 1);
    for (const char byte : stream) {
        if (byte == 0)
            value += "\\0";
        else
            value += "\\x" + QByteArray::number(uchar(byte), 16);
    }
    return value + ')';
}

} // namespace

QByteArray undecodableIniValue()
{
    return QByteArrayLiteral("@Variant(\\0\\0\\0\\v\\x10\\0\\0\\0)");
}

QByteArray nestedListVariant(int depth)
{
    QByteArray stream;
    for (int level = 0; level < depth; ++level) {
        appendNumber(stream, variantListType);
        appendNumber(stream, 1); // one element: the next list
    }
    appendNumber(stream, variantListType);
    appendNumber(stream, 0);
    return variantValue(stream);
}

QByteArray nestedRegionVariant(int depth)
{
    // A union is its operation, then both operands, each a byte array
    // (length, then bytes); here the first holds the next union and the
    // second is empty. The innermost operand sets the square.
    QByteArray square;
    for (const quint32 word : {regionSetRect, 0u, 0u, 9u, 9u}) // left, top, right, bottom
        appendNumber(square, word);
    constexpr int unionOverhead = 12;

    QByteArray stream;
    appendNumber(stream, regionType);
    appendNumber(stream, quint32(square.size() + depth * unionOverhead)); // the region's bytes
    for (int level = depth; level > 0; --level) {
        appendNumber(stream, regionUnion);
        appendNumber(stream, quint32(square.size() + (level - 1) * unionOverhead));
    }
    stream += square;
    for (int level = 0; level < depth; ++level)
        appendNumber(stream, 0); // the empty second operand
    return variantValue(stream);
}
