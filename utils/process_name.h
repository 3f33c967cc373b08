#pragma once

#include <QString>

// Whether `processName` can name a process at all for the queries that hand
// it to grep as its pattern. grep takes each line of a pattern as a pattern of
// its own, and an empty one matches every line: an empty name, or one that
// holds a line end, would match processes it does not name, so it names none.
inline bool namesAProcess(const QString &processName)
{
    return !processName.isEmpty() && !processName.contains(QLatin1Char('\n'));
}
