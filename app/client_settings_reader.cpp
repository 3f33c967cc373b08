#include "client_settings_reader.h"

#include "small_file.h"

IniGroup readClientSettingsGroup(const QString &path, const QString &group)
{
    // Thousands of server entries fit in the limit; parsing a file of its size
    // takes a fraction of the refresh interval.
    return IniGroup::parse(readSmallFile(path, smallFileLimit).content, group);
}
