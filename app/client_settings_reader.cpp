#include "client_settings_reader.h"

#include <QFileInfo>
#include <QSettings>

#include <new>

namespace {

// Thousands of server entries; parsing a file of this size takes a fraction of
// the refresh interval.
constexpr qint64 largestClientFile = 1 << 20;

} // namespace

void readClientSettings(const QString &path, const std::function<void(QSettings &)> &read)
{
    const QFileInfo file(path);
    if (!file.isFile() || file.size() > largestClientFile)
        return;

    QSettings settings(path, QSettings::IniFormat);
    settings.setIniCodec("UTF-8");
    try {
        read(settings);
    } catch (const std::bad_alloc &) {
        // Qt decodes a whole group at its first look-up and sizes containers
        // by the counts the file claims; nothing of that group is usable.
    }
}
