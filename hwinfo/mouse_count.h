#pragma once

#include <cstdint>

// Number of mouse devices under "/dev/input".
std::uint64_t mouse_count();
