#pragma once

// Seams of memory_info.cpp: the parser over meminfo text, and the reader of a
// meminfo file given by path.

#include "memory_info.h"

#include <istream>
#include <string>

MemoryInfo memory_info_from(std::istream &meminfo);
MemoryInfo memory_info_at(const std::string &meminfoPath);
