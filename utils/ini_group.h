#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

// The keys of one group of an INI file, each as
// QSettings(path, QSettings::IniFormat) with the given codec would give it from
// a file it opens afresh: value(key).toString() and contains(key).
//
// QSettings hands every value of the form @Variant(...) or @DateTime(...) to
// Qt's variant loader, which builds whatever the bytes describe and recurses
// without limit: a list nested some ten thousand deep overflows the stack, a
// region of nested unions in under 1 MB costs half a minute and keeps 2.4 GB.
// No bound on the file's size that a real file passes tames that, since the
// loader knows dozens of types (lists, maps, regions, images...), each costly
// in its own way. So nothing here decodes such a value, nor the geometry forms
// @Rect(...), @Size(...) and @Point(...): the key is there and its text is
// empty. The desktop client writes its texts and numbers as plain text.
class IniGroup
{
public:
    // `group` is a top-level group name, such as "SERVERINFO"; the keys are
    // relative to it, "SERVERS/1/SERVERIP" for the line SERVERS\1\SERVERIP=
    // of [SERVERINFO].
    // The desktop client's files are read with the UTF-8 codec, the terminal
    // agent's product file with none, which in Qt 5 reads values as Latin-1.
    enum class TextCodec { Utf8, None };
    static IniGroup parse(const QByteArray &data, const QString &group,
                          TextCodec codec = TextCodec::Utf8);

    bool contains(const QString &key) const;
    // The key's value as text; empty when the key is absent.
    QString value(const QString &key) const;
    QStringList keys() const;

private:
    QHash<QString, QString> m_values;
};
