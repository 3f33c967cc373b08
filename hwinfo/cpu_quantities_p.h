#pragma once

// Seams of cpu_quantities.cpp: the parser over cpuinfo text for a given number
// of processors online, and the reader of a cpuinfo file given by path.

#include "cpu_quantities.h"

#include <istream>
#include <string>

CpuQuantities cpu_quantities_from(std::uint32_t logical, std::istream &cpuinfo);
CpuQuantities cpu_quantities_at(const std::string &cpuinfoPath);
