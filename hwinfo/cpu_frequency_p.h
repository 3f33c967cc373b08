#pragma once

// Seam of cpu_frequency.cpp: the probe over a cpuinfo file given by path.

#include <cstdint>
#include <string>

std::uint64_t cpu_frequency_at(const std::string &cpuinfoPath);
