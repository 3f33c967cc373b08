/*
 * Counts the entries whose names begin with "mouse" in a directory, by expanding a shell pattern
 * with wordexp and counting the words.
 */
#include "mouse_count.h"
#include "mouse_count_p.h"

#include <cstring>

#include <wordexp.h>

std::uint64_t count_expansions(const char *pattern)
{
    wordexp_t words = {};
    std::uint64_t count = 0;
    if (::wordexp(pattern, &words, 0) == 0) {
        // A pattern that matches nothing comes back as itself.
        const bool unmatched = words.we_wordc == 1 && std::strcmp(words.we_wordv[0], pattern) == 0;
        // Without this check, a directory with no mouse would count one, the pattern itself.
        count = unmatched ? 0 : words.we_wordc;
    }
    ::wordfree(&words);
    return count;
}

std::uint64_t mouse_count_in(const std::string &inputDirectory)
{
    // "/dev/input" gives the pattern "/dev/input/mouse*".
    return count_expansions((inputDirectory + "/mouse*").c_str());
}

std::uint64_t mouse_count()
{
    return mouse_count_in("/dev/input");
}
