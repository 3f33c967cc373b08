#pragma once

#include "ini_group.h"

#include <QString>

// What the desktop client's settings name: the current address, if any, and
// the port of the first server entry that holds it.
struct ConfiguredServer
{
    bool named = false; // whether the group holds "CURSERVERIP"
    QString ip;
    QString port;
};

// Reads the group "SERVERINFO" as one QSettings walks it: "CURSERVERIP", then
// the entries of the array "SERVERS" in order up to its size, each only when
// it holds "SERVERIP", until one of its two addresses is the current one.
ConfiguredServer configuredServer(const IniGroup &serverInfo);
