#pragma once

#include <cstdint>
#include <string>

struct OsInfo
{
    std::string name;
    std::string full_name;
    std::uint32_t major = 0;
    std::uint32_t minor = 0;
    std::uint32_t patch = 0;
    std::uint32_t build = 0;
};

// The running system's name and version from the first release file that
// opens: "/etc/os-release", "/usr/lib/os-release", then "/etc/lsb-release".
OsInfo os_info();

// Removes one double quote at the end, then one at the start, where present.
void strip_quotes(std::string &text);
