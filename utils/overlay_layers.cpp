#include "overlay_layers.h"

namespace {

// The table writes a blank, a tab, a line end, a backslash and, in the file
// system's options, a comma as a backslash and three octal digits.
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

// The layers a value names as the overlay reads its own escapes, which the
// table keeps as the mounter wrote them: a backslash takes the next character
// as it stands (a comma, a colon, a backslash), and in a list of layers an
// unescaped colon parts two of them (data-only layers follow the others after
// "::").
QByteArrayList layerNames(const QByteArray &value, bool list)
{
    QByteArrayList names;
    QByteArray name;
    for (int index = 0; index < value.size(); ++index) {
        if (value.at(index) == '\\') {
            if (++index < value.size())
                name.append(value.at(index));
        } else if (list && value.at(index) == ':') {
            if (!name.isEmpty())
                names.append(name);
            name.clear();
        } else {
            name.append(value.at(index));
        }
    }
    if (!name.isEmpty())
        names.append(name);
    return names;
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
        OverlayMount overlay;
        overlay.id = fields.at(0).toULongLong();
        overlay.root = unescaped(fields.at(3));
        overlay.mountPoint = unescaped(fields.at(4));
        for (const QByteArray &option : fields.at(separator + 3).split(',')) {
            const int equals = option.indexOf('=');
            if (equals < 0)
                continue;
            const QByteArray name = option.left(equals);
            const QByteArray value = unescaped(option.mid(equals + 1));
            if (name == "lowerdir")
                overlay.lowers += layerNames(value, true);
            // Layers given one by one through the kernel's newer mount calls
            // are taken as they stand, escapes and colons included.
            else if (name == "lowerdir+" || name == "datadir+")
                overlay.lowers.append(value);
            else if (name == "upperdir")
                overlay.upper = layerNames(value, false).value(0);
        }
        overlays.append(overlay);
    }
    return overlays;
}
