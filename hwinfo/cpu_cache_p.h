#pragma once

// Seams of cpu_cache.cpp: parsers of the cache description files, and the
// reader of a cache directory given by path.

#include "cpu_cache.h"

#include <istream>
#include <string>

// A size such as "32K" in bytes.
std::uint64_t cache_size_from(std::istream &size);
// `current` when the word names no known type.
CacheType cache_type_from(std::istream &type, CacheType current);
// `directory` ends with "/".
CacheInfo cpu_cache_in(const std::string &directory);
