#include "variant_payload.h"

#include <QDataStream>
#include <QMetaType>

namespace {

// The type number as the current Qt means it: Qt 4 numbered some types
// otherwise, and a type above them all (1024) names its type in either form.
int currentTypeNumber(quint32 type, const QDataStream &stream)
{
    if (stream.version() >= QDataStream::Qt_5_0)
        return int(type);
    if (type == 127)
        return QMetaType::User;
    if (type >= 128 && type != QMetaType::User)
        return int(type - 97);
    if (type == 75)
        return QMetaType::QSizePolicy;
    if (type > 75 && type <= 86)
        return int(type - 1);
    return int(type);
}

// The types whose stream reading builds one plain value from a fixed number
// of bytes, or from a counted run of them that Qt reads a megabyte at a time
// against what is there, so that a length of 4 GB in a short payload costs
// no more than one such step.
bool isScalar(int type)
{
    switch (type) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::QChar:
    case QMetaType::QString:
    case QMetaType::QByteArray:
    case QMetaType::QUrl:
    case QMetaType::QUuid:
    case QMetaType::QDate:
    case QMetaType::QTime:
    case QMetaType::QDateTime:
        return true;
    default:
        return false;
    }
}

// Whether Qt reads the date and time that the stream has come to as one in
// local time, in UTC or at an offset. The newer streams carry a time spec
// after the day (8 bytes) and the time (4): for a named zone Qt opens the
// zone file the payload names, which may be a FIFO or a device, and other
// numbers give no one time. The older streams carry no zone, and Qt reads
// every spec number there as one of the three.
bool isPlainDateTime(const QDataStream &stream, const QByteArray &payload)
{
    if (stream.version() < QDataStream::Qt_5_2)
        return true;
    const qint64 spec = stream.device()->pos() + 8 + 4;
    if (spec >= payload.size())
        return true; // cut short: Qt reads a zero, local time
    const char number = payload.at(int(spec));
    return number == Qt::LocalTime || number == Qt::UTC || number == Qt::OffsetFromUTC;
}

} // namespace

QVariant decodeScalarPayload(const QByteArray &payload, bool dateTimeForm)
{
    QDataStream stream(payload);
    stream.setVersion(dateTimeForm ? QDataStream::Qt_5_6 : QDataStream::Qt_4_0);
    quint32 typeNumber = 0;
    stream >> typeNumber;
    int type = currentTypeNumber(typeNumber, stream);
    if (stream.version() >= QDataStream::Qt_4_2) {
        qint8 null = 0;
        stream >> null; // whether the value is null, which changes no text
    }
    if (type == QMetaType::User) {
        // A type named rather than numbered; only a scalar one is read.
        QByteArray name;
        stream >> name;
        type = QMetaType::type(name.constData());
    }
    if (!isScalar(type))
        return QVariant();
    if (type == QMetaType::QDateTime && !isPlainDateTime(stream, payload))
        return QVariant();
    // As Qt's variant loader does after the header: a default value of the
    // type, then the type's own stream reading into it; a field that runs
    // past the end reads as zero.
    QVariant value(type, nullptr);
    QMetaType::load(stream, type, value.data());
    return value;
}
