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

// Asks the server for its type. Until the product's own service is served, the
// answer is whether a gRPC channel over TLS comes up, with the certificate file
// as the only trust root. Gives up soon after `cancelled` turns true.
bool queryServerType(const TolvaneConnection &connection, const std::atomic<bool> &cancelled,
                     tagServerTypeInfoResp *response);
