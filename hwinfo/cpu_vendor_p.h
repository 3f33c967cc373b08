#pragma once

// Seams of cpu_vendor.cpp: the parser over cpuinfo text, and the reader of a
// cpuinfo file given by path.

#include <istream>
#include <string>

std::string cpuinfo_value_from(std::istream &cpuinfo, const char *key);
std::string cpuinfo_value_at(const std::string &cpuinfoPath, const char *key);
