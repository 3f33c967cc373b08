#include "overlay_layers.h"

namespace {

// The table writes a blank, a tab, a line end, a backslash (and, in a layer,
// a comma or a colon) as a backslash and three octal digits.
QByteArray unescaped(const QByteArray &field)
{
    QByteArray text;
    for (int index = 0; index < field.size(); ++index) {
        const QByteArray digits = field.mid(index + 1, 3);
        bool octal = field.at(index) == '\\' && digits.size() == 3;
        for (const char digit : digits)
            octal = octal && digit >= '0' && digit <= '7';
        if (octal) {
            text.append(char(digits.toInt(nullptr, 8)));
            index += 3;
        } else {
            text.append(field.at(index));
        }
    }
    return text;
}

// The value of `name` among the comma-separated options, null when missing.
QByteArray optionValue(const QByteArrayList &options, const QByteArray &name)
{
    for (const QByteArray &option : options) {
        if (option.startsWith(name + '='))
            return option.mid(name.size() + 1);
    }
    return QByteArray();
}

} // namespace

QVector<OverlayMount> overlayMounts(const QByteArray &mountTable)
{
    QVector<OverlayMount> overlays;
    for (const QByteArray &line : mountTable.split('\n')) {
        // id, parent, device, root, mount point, options, optional fields up
        // to "-", then the type, the source and the file system's options.
        const QByteArrayList fields = line.split(' ');
        const int separator = fields.indexOf("-", 6);
        if (separator < 0 || separator + 3 >= fields.size() || fields.at(separator + 1) != "overlay")
            continue;
        const QByteArrayList options = fields.at(separator + 3).split(',');
        OverlayMount overlay;
        overlay.id = fields.at(0).toULongLong();
        overlay.root = unescaped(fields.at(3));
        overlay.mountPoint = unescaped(fields.at(4));
        // Data-only layers follow the others after "::".
        for (const QByteArray &lower : optionValue(options, "lowerdir").split(':')) {
            if (!lower.isEmpty())
                overlay.lowers.append(unescaped(lower));
        }
        overlay.upper = unescaped(optionValue(options, "upperdir"));
        overlays.append(overlay);
    }
    return overlays;
}
