#pragma once

#include <QtGlobal>

// How far a counter of the kernel went on between two samples. A counter
// lower than its earlier sample was restarted in between (a driver reloaded,
// an interface made anew, a 32-bit counter that ran over): it has counted from
// 0 since, and is never taken as having gone round 2^64.
inline quint64 counterMoved(quint64 earlier, quint64 later)
{
    return later >= earlier ? later - earlier : later;
}
