#include "version_numbers.h"

#include <cstdlib>

void read_version_numbers(const char *text, char closing, std::uint32_t *const (&numbers)[4])
{
    // Every number is set: one the text does not reach is 0, not what an
    // earlier reading left there.
    for (std::uint32_t *number : numbers)
        *number = 0;
    for (std::uint32_t *number : numbers) {
        char *end = nullptr;
        *number = static_cast<std::uint32_t>(std::strtoul(text, &end, 10));
        text = end;
        if (*text == '\0' || *text == closing)
            break;
        ++text;
    }
}
