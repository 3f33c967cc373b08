#pragma once

#include <cstddef>

// How many directories each of `chains` directory chains of one walk may hold
// open at once, `besides` more descriptors being held beside them: what the
// process's limit of descriptors (RLIMIT_NOFILE) leaves of those it holds
// already, with room kept for a level opened beside each chain and for the
// rest of the program, and never more than the few dozen that keep a walk's
// cost linear. 0 when that leaves fewer than a walk can work with.
std::size_t openLevelsPerChain(int chains, int besides);

// The fewest levels a walk's chain works with: the start, the directory it
// stands in and the one above, whose entries it goes on with.
constexpr std::size_t fewestOpenLevels = 3;

// What a chain of `levels` open levels holds at most: they, and what it opens
// beside them while it enters or climbs back.
constexpr int chainDescriptors(std::size_t levels)
{
    return int(levels) + 2;
}
