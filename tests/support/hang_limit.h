#pragma once

#include "probe_run.h"

#include <QtGlobal>

#include <chrono>
#include <future>

// Runs `read` on a thread of its own and returns what it returns. A read that
// has not returned within probeLimitMs waits for ever (on a FIFO, say): the
// test program stops at once with the name of the read, rather than at the
// suite's own limit minutes later.
template <typename Read>
auto withinHangLimit(const char *what, Read read) -> decltype(read())
{
    std::future<decltype(read())> result = std::async(std::launch::async, read);
    if (result.wait_for(std::chrono::milliseconds(probeLimitMs)) != std::future_status::ready)
        qFatal("%s did not return within %d ms", what, probeLimitMs);
    return result.get();
}
