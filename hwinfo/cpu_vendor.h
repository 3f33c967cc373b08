#pragma once

#include <string>

// The value of the first "/proc/cpuinfo" line that begins with `key`; empty
// when the file cannot be read or no line matches.
std::string cpuinfo_value(const char *key);

// "vendor" also matches the "vendor_id" line of x86 kernels.
std::string cpu_vendor();
std::string cpu_model_name();
