#pragma once

#include <cstdint>

// Reads up to four unsigned decimal numbers from `text` into `numbers`, each
// after one separating character ("5.4.0-42" gives 5, 4, 0, 42), until the
// text ends or reaches `closing`. Numbers not reached are 0.
void read_version_numbers(const char *text, char closing, std::uint32_t *const (&numbers)[4]);
