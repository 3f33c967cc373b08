#pragma once

#include <optional>
#include <sstream>
#include <string>

// The file at `path` as a text stream for the probes' parsers, read through
// the reader of small files (small_file.h) with the given limit; none when it
// cannot be read, is no regular file or holds more than the limit.
std::optional<std::istringstream> small_file_stream(const std::string &path, int limit);

// "/proc/cpuinfo" holds some 1.5 kB a processor: the limit leaves room for
// some twenty thousand.
constexpr int cpuinfo_limit = 32 << 20;
