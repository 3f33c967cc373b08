#include "variant_payload.h"

#include <QDate>
#include <QDateTime>
#include <QMetaType>
#include <QString>
#include <QTime>
#include <QUrl>
#include <QUuid>

#include <cstring>

namespace {

// QDataStream's versions that QSettings writes the two forms with.
constexpr int qt_4_0 = 7;
constexpr int qt_5_6 = 17;

// Reads big-endian fields as QDataStream does: a field that runs past the end
// reads as zero, and so does everything after it.
class PayloadReader
{
public:
    explicit PayloadReader(const QByteArray &payload)
        : m_data(payload)
    {
    }

    quint64 unsignedField(int bytes)
    {
        if (m_data.size() - m_pos < bytes) {
            m_pos = m_data.size();
            return 0;
        }
        quint64 value = 0;
        for (int i = 0; i < bytes; ++i)
            value = (value << 8) | uchar(m_data.at(m_pos++));
        return value;
    }

    qint8 int8() { return qint8(unsignedField(1)); }
    qint16 int16() { return qint16(unsignedField(2)); }
    qint32 int32() { return qint32(unsignedField(4)); }
    qint64 int64() { return qint64(unsignedField(8)); }
    quint32 uint32() { return quint32(unsignedField(4)); }

    double float64()
    {
        const quint64 bits = unsignedField(8);
        double value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }

    float float32()
    {
        const quint32 bits = quint32(unsignedField(4));
        float value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }

    // A length, then the bytes; all ones is the null array. A length longer
    // than what is left gives an empty array.
    QByteArray byteArray()
    {
        const quint32 length = uint32();
        if (length == 0xffffffffu)
            return QByteArray();
        if (quint64(m_data.size() - m_pos) < length) {
            m_pos = m_data.size();
            return QByteArray();
        }
        const QByteArray bytes = m_data.mid(m_pos, int(length));
        m_pos += int(length);
        return bytes;
    }

    // A length in bytes, then UTF-16 code units; an odd length or one longer
    // than what is left gives an empty text.
    QString string()
    {
        const quint32 length = uint32();
        if (length == 0xffffffffu || length == 0)
            return QString();
        if (length % 2 != 0)
            return QString();
        if (quint64(m_data.size() - m_pos) < length) {
            m_pos = m_data.size();
            return QString();
        }
        QString text(int(length / 2), Qt::Uninitialized);
        for (QChar &unit : text)
            unit = QChar(ushort(unsignedField(2)));
        return text;
    }

    QByteArray raw(int bytes)
    {
        if (m_data.size() - m_pos < bytes) {
            m_pos = m_data.size();
            return QByteArray();
        }
        const QByteArray bytesRead = m_data.mid(m_pos, bytes);
        m_pos += bytes;
        return bytesRead;
    }

private:
    const QByteArray &m_data;
    int m_pos = 0;
};

QDate readDate(PayloadReader &reader, int version)
{
    if (version < qt_5_6) {
        // Older streams kept the day as 32 bits, 0 for no date.
        const quint32 day = reader.uint32();
        return day == 0 ? QDate() : QDate::fromJulianDay(day);
    }
    return QDate::fromJulianDay(reader.int64());
}

QTime readTime(PayloadReader &reader)
{
    return QTime::fromMSecsSinceStartOfDay(int(reader.uint32()));
}

// The type number as a Qt 5 stream means it: the older streams numbered some
// types otherwise.
int currentTypeNumber(quint32 type, int version)
{
    if (version >= qt_5_6)
        return int(type);
    if (type == 127)
        return QMetaType::User;
    if (type >= 128)
        return int(type - 97);
    if (type == 75)
        return QMetaType::QSizePolicy;
    if (type > 75 && type <= 86)
        return int(type - 1);
    return int(type);
}

QVariant readScalar(PayloadReader &reader, int type, int version)
{
    switch (type) {
    case QMetaType::Bool:
        return QVariant(reader.int8() != 0);
    case QMetaType::Int:
        return QVariant(reader.int32());
    case QMetaType::UInt:
        return QVariant(reader.uint32());
    case QMetaType::LongLong:
        return QVariant(reader.int64());
    case QMetaType::ULongLong:
        return QVariant(quint64(reader.int64()));
    case QMetaType::Double:
        return QVariant(reader.float64());
    case QMetaType::Float:
        // From Qt 4.6 on a float travels as a double.
        return QVariant::fromValue(version >= qt_5_6 ? float(reader.float64()) : reader.float32());
    case QMetaType::Long:
        return QVariant::fromValue(long(reader.int64()));
    case QMetaType::ULong:
        return QVariant::fromValue(ulong(reader.int64()));
    case QMetaType::Short:
        return QVariant::fromValue(short(reader.int16()));
    case QMetaType::UShort:
        return QVariant::fromValue(ushort(reader.int16()));
    case QMetaType::Char:
        return QVariant::fromValue(char(reader.int8()));
    case QMetaType::SChar:
        return QVariant::fromValue(static_cast<signed char>(reader.int8()));
    case QMetaType::UChar:
        return QVariant::fromValue(uchar(reader.int8()));
    case QMetaType::QChar:
        return QVariant(QChar(ushort(reader.int16())));
    case QMetaType::QString:
        return QVariant(reader.string());
    case QMetaType::QByteArray:
        return QVariant(reader.byteArray());
    case QMetaType::QUrl:
        return QVariant(QUrl(QString::fromLatin1(reader.byteArray())));
    case QMetaType::QUuid: {
        const QByteArray bytes = reader.raw(16);
        return QVariant(bytes.isEmpty() ? QUuid() : QUuid::fromRfc4122(bytes));
    }
    case QMetaType::QDate:
        return QVariant(readDate(reader, version));
    case QMetaType::QTime:
        return QVariant(readTime(reader));
    case QMetaType::QDateTime: {
        if (version < qt_5_6)
            return QVariant();
        const QDate date = readDate(reader, version);
        const QTime time = readTime(reader);
        const qint8 spec = reader.int8();
        if (spec == Qt::LocalTime || spec == Qt::UTC)
            return QVariant(QDateTime(date, time, Qt::TimeSpec(spec)));
        if (spec == Qt::OffsetFromUTC)
            return QVariant(QDateTime(date, time, Qt::OffsetFromUTC, reader.int32()));
        return QVariant();
    }
    default:
        return QVariant();
    }
}

} // namespace

QVariant decodeScalarPayload(const QByteArray &payload, bool dateTimeForm)
{
    const int version = dateTimeForm ? qt_5_6 : qt_4_0;
    PayloadReader reader(payload);
    int type = currentTypeNumber(reader.uint32(), version);
    if (version >= qt_5_6)
        reader.int8(); // whether the value is null, which changes no text
    if (type == QMetaType::User) {
        // A type named rather than numbered; only a scalar one is read.
        type = QMetaType::type(reader.byteArray().constData());
    }
    return readScalar(reader, type, version);
}
