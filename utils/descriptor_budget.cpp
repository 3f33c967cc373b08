#include "descriptor_budget.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>

#include <algorithm>

namespace {

// More would save little: a level closed on the way down costs one opening
// more on the way up, whatever the depth.
constexpr long mostOpenLevels = 48;

// Left for whatever else the program opens meanwhile.
constexpr long keptFree = 4;

// The descriptors looked at one by one where /proc cannot tell which are
// open, and the limit taken for a process without one.
constexpr long probedDescriptors = 65536;

long descriptorLimit()
{
    rlimit limit = {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return probedDescriptors;
    return long(std::min<rlim_t>(limit.rlim_cur, rlim_t(probedDescriptors)));
}

long openDescriptors(long limit)
{
    if (DIR *listing = ::opendir("/proc/self/fd")) {
        long count = 0;
        while (const dirent *entry = ::readdir(listing)) {
            if (entry->d_name[0] != '.')
                ++count;
        }
        ::closedir(listing);
        // Less the listing's own.
        return count - 1;
    }
    long count = 0;
    for (int fd = 0; fd < limit; ++fd) {
        if (::fcntl(fd, F_GETFD) >= 0)
            ++count;
    }
    return count;
}

} // namespace

std::size_t openLevelsPerChain(int chains, int besides)
{
    const long limit = descriptorLimit();
    const long free = limit - openDescriptors(limit) - keptFree - besides;
    const long levels = std::min(mostOpenLevels, free / std::max(chains, 1) - chainDescriptors(0));
    return levels < long(fewestOpenLevels) ? 0 : std::size_t(levels);
}
