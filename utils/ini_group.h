#pragma once

#include <QByteArray>
#include <QHash>
#include <QMap>
#include <QString>
#include <QVariant>
#include <QVector>

class QTextCodec;

// One group of an INI file, read as one QSettings(path, QSettings::IniFormat)
// with the given codec reads it after beginGroup(group): each call below is
// one look-up of that QSettings, and the order of the calls matters as it does
// there. Qt parses a section of the file only when a look-up first needs it
// (the last unparsed section whose name sorts at or before the key, if that
// name is a prefix of the key), and from then on finds the section's keys for
// any look-up; so a key that a QSettings opened afresh for it would not see
// can be found after other keys were looked up.
//
// QSettings hands every value of the form @Variant(...) or @DateTime(...) to
// Qt's variant loader, which builds whatever the bytes describe and recurses
// without limit: a list nested some ten thousand deep overflows the stack, a
// region of nested unions in under 1 MB costs half a minute and keeps 2.4 GB.
// No bound on the file's size that a real file passes tames that, since the
// loader knows dozens of types (lists, maps, regions, images...), each costly
// in its own way. So such a value is read here only when it holds one scalar
// value (variant_payload.h), as QSettings writes a port kept as quint16 or a
// URL; any other is there with an empty text.
//
// Reading costs time linear in the size of the file and memory a small
// multiple of it, whatever the file holds.
class IniGroup
{
public:
    // `group` is a top-level group name, such as "SERVERINFO"; the keys are
    // relative to it, "SERVERS/1/SERVERIP" for the line SERVERS\1\SERVERIP=
    // of [SERVERINFO].
    // The desktop client's files are read with the UTF-8 codec, the terminal
    // agent's product file with none, which in Qt 5 reads values as Latin-1
    // unless the file starts with a UTF-8 byte order mark.
    enum class TextCodec { Utf8, None };
    static IniGroup parse(const QByteArray &data, const QString &group,
                          TextCodec codec = TextCodec::Utf8);

    // As QSettings::contains and QSettings::value(key).toString().
    bool contains(const QString &key) const;
    QString value(const QString &key) const;
    // The size QSettings::beginReadArray(array) gives: the look-up of
    // array/size, as a number.
    int arraySize(const QString &array) const;
    // Entries of `array` are read as beginReadArray's caller reads them, by
    // contains(array/n/key) for n from 1 up to the size, and the size may claim
    // far more entries than the file holds. This is the first n from `from` on
    // at which that look-up may find the key or parse a section: for every n
    // before it, the look-up finds nothing and changes nothing. `key` holds no
    // slash. Past the last such entry it is larger than any int.
    qint64 nextArrayEntry(const QString &array, const QString &key, qint64 from) const;

private:
    struct Span
    {
        int begin;
        int end;
    };
    struct Section
    {
        QString name; // in full, with the group's name and a final slash
        QVector<Span> parts; // where it stands in the file, in file order
        bool read = false;
        QHash<QString, Span> values; // once read: by key within the section, the last line's value
    };

    const QHash<QString, Span> &valuesOf(int section) const;
    void parseSectionFor(const QString &fullKey) const;
    const Span *find(const QString &fullKey) const;
    QVariant lookUp(const QString &key) const;
    const QVector<qint64> &entriesNamed(const QString &arrayPrefix, const QString &key) const;

    QByteArray m_data;
    const QTextCodec *m_codec = nullptr;
    QString m_prefix;
    // Those whose name starts with the group's; their lines are read when
    // first needed.
    mutable QVector<Section> m_sections;
    QHash<QString, int> m_sectionByName;
    // By section: 0 while Qt would not have parsed it, then the order of parsing.
    mutable QVector<int> m_parsedAs;
    mutable QMap<QString, int> m_unparsed; // by name, as Qt orders them
    mutable int m_parses = 0;
    // For nextArrayEntry: the numbers n that a line or a section names as
    // array/n/key, by array and key.
    mutable QHash<QString, QVector<qint64>> m_entries;
};
