/*
 * Keeps the listing lines for descriptors 3 and up whose link target lies outside /proc/.
 */
#include "descriptor_listing.h"

QList<QByteArray> descriptorsBeyondTheStreams(const QByteArray &listing)
{
    QList<QByteArray> found;
    for (const QByteArray &line : listing.split('\n')) {
        const QList<QByteArray> words = line.simplified().split(' ');
        const int arrow = words.indexOf("->");
        // Lines with no number before "->" are skipped, such as the "total" line, since toInt
        // gives 0 for them.
        if (arrow < 1 || words.at(arrow - 1).toInt() < 3)
            continue;
        if (!words.value(arrow + 1).startsWith("/proc/"))
            found.append(line);
    }
    return found;
}
