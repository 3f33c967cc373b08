#pragma once

#include "tolvane_worker.h"

#include <atomic>
#include <chrono>

struct TolvaneConnection
{
    QString certificatePath;
    QString address;
    quint16 port = 0;
    bool english = false;
};

// Well inside the caller's 2000 ms refresh, so that one answer is in before the
// next query is asked for.
constexpr std::chrono::milliseconds serverTypeQueryDeadline{1500};

// Asks the server WhoAreYou over TLS, with the certificate file as the only
// trust root; the whole query ends within the deadline. Success is an answer
// whose error record carries code 0. Gives up soon after `cancelled` turns true.
bool queryServerType(const TolvaneConnection &connection, const std::atomic<bool> &cancelled,
                     tagServerTypeInfoResp *response);
