/*
 * Reads the cache description of processor 0 from the kernel's sysfs files. cpu_cache builds the
 * directory of one index, cpu_cache_in reads each attribute file into a stream, and the parsers
 * turn those streams into CacheInfo fields. A file that gives no stream leaves its field at the
 * default.
 */
#include "cpu_cache.h"
#include "cpu_cache_p.h"

#include "small_file.h"
#include "small_file_stream.h"

namespace {

bool stands_after_first_letter(const std::string &word, const char *rest)
{
    // The first letter is skipped so that "Data" and "data" both match.
    return word.size() > 1 && word.compare(1, std::char_traits<char>::length(rest), rest) == 0;
}

// Gives 0 when the stream holds no number.
std::uint64_t number_from(std::istream &file)
{
    std::uint64_t number = 0;
    file >> number;
    return number;
}

} // namespace

std::uint64_t cache_size_from(std::istream &size)
{
    std::uint64_t number = number_from(size);
    char unit = 0;
    // The unit letter may follow whitespace; when none is there, unit stays 0 and the number is
    // returned as bytes. For "32K", 32 is read, then 'K', giving 32768.
    size >> unit;
    switch (unit) {
    case 'K':
        return number * 1024;
    case 'M':
        return number * 1048576;
    case 'G':
        return number * 1073741824;
    default:
        return number;
    }
}

CacheType cache_type_from(std::istream &type, CacheType current)
{
    std::string word;
    type >> word;
    // "Unified" matches because "nified" is compared from index 1. A longer word whose text after
    // the first letter begins with the listed one also matches.
    if (stands_after_first_letter(word, "nified"))
        return CacheType::unified;
    if (stands_after_first_letter(word, "nstruction"))
        return CacheType::instruction;
    if (stands_after_first_letter(word, "ata"))
        return CacheType::data;
    if (stands_after_first_letter(word, "race"))
        return CacheType::trace;
    return current;
}

CacheInfo cpu_cache_in(const std::string &directory)
{
    // The kernel's attributes hold a page at most.
    const auto attribute = [&directory](const char *name) {
        return small_file_stream(directory + name, smallFileLimit);
    };
    // The size guard also keeps compare from throwing, since position 1 lies past the end of an
    // empty word.
    CacheInfo cache;
    if (std::optional<std::istringstream> size = attribute("size"))
        cache.size = cache_size_from(*size);
    if (std::optional<std::istringstream> lineSize = attribute("coherency_line_size"))
        cache.line_size = number_from(*lineSize);
    // The kernel names the file "ways_of_associativity"; there is no "associativity".
    if (std::optional<std::istringstream> ways = attribute("ways_of_associativity"))
        cache.associativity = static_cast<std::uint8_t>(number_from(*ways) & 0xFF);
    if (std::optional<std::istringstream> type = attribute("type"))
        cache.type = cache_type_from(*type, cache.type);
    return cache;
}

CacheInfo cpu_cache(std::uint32_t level)
{
    // Level 2 reads ".../cache/index2/", ending with the "/" that cpu_cache_in expects.
    return cpu_cache_in("/sys/devices/system/cpu/cpu0/cache/index" + std::to_string(level) + "/");
}
