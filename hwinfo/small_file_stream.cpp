/*
 * Wraps the text from readSmallFile in a std::istringstream for the parsers, or gives none when
 * reading fails.
 */
#include "small_file_stream.h"

#include "small_file.h"

std::optional<std::istringstream> small_file_stream(const std::string &path, int limit)
{
    const SmallFile file = readSmallFile(QString::fromStdString(path), limit);
    if (!file.read())
        return std::nullopt;
    return std::istringstream(file.content.toStdString());
}
