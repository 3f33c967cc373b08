#include "cpu_frequency.h"
#include "cpu_frequency_p.h"

#include "child_process.h"
#include "log_text.h"
#include "small_file_stream.h"

#include <QByteArray>
#include <QDebug>
#include <QList>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <istream>

namespace {

// Whole Hz of a figure in MHz. A figure that is no frequency (negative, not
// finite, beyond 64 bits) counts as none rather than as an undefined value.
std::uint64_t hz_of_mhz(double mhz)
{
    const double hz = mhz * 1000000;
    if (!std::isfinite(hz) || hz < 0 || hz >= 18446744073709551616.0)
        return 0;
    return static_cast<std::uint64_t>(hz);
}

std::uint64_t hz_after_colon(const char *line)
{
    const char *colon = std::strchr(line, ':');
    return colon ? hz_of_mhz(std::strtod(colon + 1, nullptr)) : 0;
}

// The kernel's figure: that of the last "cpu MHz" line, not the largest.
std::uint64_t kernel_hz(std::istream &cpuinfo)
{
    std::uint64_t hz = 0;
    std::string line;
    while (std::getline(cpuinfo, line)) {
        if (line.rfind("cpu MHz", 0) == 0)
            hz = hz_after_colon(line.c_str());
    }
    return hz;
}

QList<QByteArray> output_lines(const QString &commandLine)
{
    const QList<QByteArray> lines = shellOutput(commandLine, probeChildMsecs).split('\n');
    qInfo() << "processor info : " << logText(lines);
    return lines;
}

// The firmware's "Max Speed" (the last one listed), or `fallback` without one.
std::uint64_t firmware_hz(std::uint64_t fallback)
{
    std::uint64_t hz = fallback;
    for (const QByteArray &line : output_lines(QStringLiteral("sudo dmidecode -t 4"))) {
        const QByteArray trimmed = line.trimmed();
        if (trimmed.startsWith("Max Speed"))
            hz = hz_after_colon(trimmed.constData());
    }
    return hz;
}

// How many "MHz" lines of one lscpu output are logged. A real one has a few
// (current, maximum, minimum, perhaps per cluster); a tool printing garbage
// would otherwise write a log line for each of its lines at every refresh.
constexpr int logged_mhz_lines = 64;

// The largest figure that ends a "MHz" line of lscpu, at least `floor`.
std::uint64_t lscpu_hz(std::uint64_t floor)
{
    std::uint64_t hz = floor;
    int mhz_lines = 0;
    for (const QByteArray &line : output_lines(QStringLiteral("lscpu"))) {
        if (!line.contains("MHz"))
            continue;
        const QList<QByteArray> parts = line.trimmed().split(' ');
        if (++mhz_lines <= logged_mhz_lines)
            qInfo() << "colons : " << logText(parts);
        const auto last = std::find_if(parts.crbegin(), parts.crend(),
                                       [](const QByteArray &part) { return !part.isEmpty(); });
        if (last != parts.crend())
            hz = std::max(hz, hz_of_mhz(last->toDouble()));
    }
    // The note is the probe's own text, not the tool's: unquoted.
    if (mhz_lines > logged_mhz_lines)
        qInfo().noquote() << "colons : " << leftOutNote(mhz_lines - logged_mhz_lines, "lines");
    return hz;
}

} // namespace

std::uint64_t cpu_frequency_at(const std::string &cpuinfoPath)
{
    std::optional<std::istringstream> cpuinfo = small_file_stream(cpuinfoPath, cpuinfo_limit);
    const std::uint64_t kernel = cpuinfo ? kernel_hz(*cpuinfo) : 0;
    const std::uint64_t firmware = firmware_hz(kernel);
    return std::max({kernel, firmware, lscpu_hz(firmware)});
}

std::uint64_t cpu_frequency()
{
    return cpu_frequency_at("/proc/cpuinfo");
}
