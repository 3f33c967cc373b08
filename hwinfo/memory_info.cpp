/*
 * Reads the kernel's memory figures from a meminfo text, each a number of kB after a colon, and
 * scales them to bytes. memory_info_at opens the file under the small-file limit and gives all
 * zeros when it cannot.
 */
#include "memory_info.h"
#include "memory_info_p.h"

#include "small_file.h"
#include "small_file_stream.h"

#include <cstdlib>

namespace {

std::uint64_t bytes_after_colon(const std::string &line)
{
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos)
        return 0;
    // strtoul stops at the " kB" unit, so "MemTotal: 2048 kB" gives 2097152 bytes; a line with no
    // number gives 0.
    return std::uint64_t(std::strtoul(line.c_str() + colon + 1, nullptr, 10)) * 1024;
}

bool begins_with(const std::string &line, const char *key)
{
    return line.rfind(key, 0) == 0;
}

} // namespace

MemoryInfo memory_info_from(std::istream &meminfo)
{
    MemoryInfo memory;
    std::string line;
    while (std::getline(meminfo, line)) {
        // A later line with the same key overrides an earlier one; a key that never appears leaves
        // its figure at 0.
        if (begins_with(line, "MemTotal"))
            memory.physical_total = bytes_after_colon(line);
        else if (begins_with(line, "MemAvailable"))
            memory.physical_available = bytes_after_colon(line);
        else if (begins_with(line, "VmallocTotal"))
            memory.virtual_total = bytes_after_colon(line);
        else if (begins_with(line, "VmallocUsed"))
            memory.virtual_available = memory.virtual_total - bytes_after_colon(line);
    }
    return memory;
}

MemoryInfo memory_info_at(const std::string &meminfoPath)
{
    std::optional<std::istringstream> meminfo = small_file_stream(meminfoPath, smallFileLimit);
    if (!meminfo)
        return MemoryInfo();
    return memory_info_from(*meminfo);
}

MemoryInfo memory_info()
{
    return memory_info_at("/proc/meminfo");
}
