/*
 * Finds the value of the first cpuinfo line that begins with a key: the file at a path is read
 * through small_file_stream and its text is parsed by cpuinfo_value_from.
 */
#include "cpu_vendor.h"
#include "cpu_vendor_p.h"

#include "small_file_stream.h"

std::string cpuinfo_value_from(std::istream &cpuinfo, const char *key)
{
    std::string line;
    while (std::getline(cpuinfo, line)) {
        // A prefix match, so "vendor" also takes "vendor_id".
        if (line.rfind(key, 0) != 0)
            continue;
        const std::size_t colon = line.find(':');
        // Only the first matching line counts; without a colon it yields empty rather than
        // searching on.
        if (colon == std::string::npos)
            return std::string();
        const std::size_t value = line.find_first_not_of(" \t", colon + 1);
        // Blanks after the colon are skipped and trailing ones are kept: "model name\t: X" gives
        // "X".
        return value == std::string::npos ? std::string() : line.substr(value);
    }
    return std::string();
}

std::string cpuinfo_value_at(const std::string &cpuinfoPath, const char *key)
{
    std::optional<std::istringstream> cpuinfo = small_file_stream(cpuinfoPath, cpuinfo_limit);
    if (!cpuinfo)
        return std::string();
    return cpuinfo_value_from(*cpuinfo, key);
}

std::string cpuinfo_value(const char *key)
{
    return cpuinfo_value_at("/proc/cpuinfo", key);
}

std::string cpu_vendor()
{
    return cpuinfo_value("vendor");
}

std::string cpu_model_name()
{
    return cpuinfo_value("model name");
}
