#pragma once

// Seams of mouse_count.cpp.

#include <cstdint>
#include <string>

// Number of words the shell pattern expands to; 0 when it fails or matches nothing.
std::uint64_t count_expansions(const char *pattern);
// The mice of a device directory given by path.
std::uint64_t mouse_count_in(const std::string &inputDirectory);
