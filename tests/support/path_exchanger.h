#pragma once

#include <QString>

#include <atomic>
#include <thread>

// Swaps two paths over and over (renameat2 with RENAME_EXCHANGE) on a thread
// of its own while it lives: a reader that checks what is at a path and then
// opens it by name finds, sooner or later, the other file in its place.
class PathExchanger
{
public:
    PathExchanger(const QString &first, const QString &second);
    ~PathExchanger();
    PathExchanger(const PathExchanger &) = delete;
    PathExchanger &operator=(const PathExchanger &) = delete;

    // Exchanges done so far; -1 once one failed.
    int exchanges() const;

private:
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_exchanges{0};
    std::thread m_thread;
};
