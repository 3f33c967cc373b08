/*
 * Counts the processors online and the distinct "physical id" values of a cpuinfo text, and
 * divides the one by the other to get the processors per package. cpu_quantities_at reads the file
 * and hands its text to cpu_quantities_from; when the file cannot be read, only the online count
 * is set.
 */
#include "cpu_quantities.h"
#include "cpu_quantities_p.h"

#include "small_file_stream.h"

#include <cstdlib>
#include <set>

#include <unistd.h>

CpuQuantities cpu_quantities_from(std::uint32_t logical, std::istream &cpuinfo)
{
    std::set<unsigned long> packageIds;
    std::string line;
    while (std::getline(cpuinfo, line)) {
        if (line.rfind("physical id", 0) != 0)
            continue;
        // A "physical id" line with no digit counts as id 0, and the set keeps each id once.
        const std::size_t digit = line.find_first_of("0123456789");
        packageIds.insert(digit == std::string::npos ? 0 : std::strtoul(line.c_str() + digit, nullptr, 10));
    }
    CpuQuantities quantities;
    quantities.logical = logical;
    quantities.packages = static_cast<std::uint32_t>(packageIds.size());
    // With no "physical id" line, packages and physical stay 0. Example: 16 online with ids 0 and
    // 1 gives 2 packages of 8.
    if (quantities.packages > 0)
        quantities.physical = logical / quantities.packages;
    return quantities;
}

CpuQuantities cpu_quantities_at(const std::string &cpuinfoPath)
{
    const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
    const std::uint32_t logical = online > 0 ? static_cast<std::uint32_t>(online) : 0;
    std::optional<std::istringstream> cpuinfo = small_file_stream(cpuinfoPath, cpuinfo_limit);
    if (!cpuinfo) {
        CpuQuantities quantities;
        quantities.logical = logical;
        return quantities;
    }
    return cpu_quantities_from(logical, *cpuinfo);
}

CpuQuantities cpu_quantities()
{
    return cpu_quantities_at("/proc/cpuinfo");
}
