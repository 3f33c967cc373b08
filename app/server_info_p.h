#pragma once

// Lets tests see which worker a ServerInfo holds, so that keeping and
// replacing it can be told apart.

class ServerInfo;
class TolvaneWorker;

TolvaneWorker *serverInfoWorker(const ServerInfo &info);
