#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <cstdint>
#include <thread>

#include <signal.h>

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

// Exchanges two paths once (renameat2 with RENAME_EXCHANGE), as soon as the
// first inotify event of `events` happens in the directory `watched`: a walk
// that listed a directory and acted on its first entry finds, at the next,
// the other file in its place.
class ExchangeOnEvent
{
public:
    enum class Maker {
        // A thread of its own, woken by the event, for an event that another
        // process causes. It asks for real-time priority, so that busy
        // processors do not hold it back (granted to root).
        OwnThread,
        // The thread that makes the object, signalled by the kernel as it
        // queues the event: for an event that this thread causes, the exchange
        // is made before the call that caused it returns, whoever may raise
        // priorities and however busy the processors. One object at a time.
        ThisThread,
    };

    ExchangeOnEvent(const QString &watched, std::uint32_t events, const QString &first,
                    const QString &second, Maker maker = Maker::OwnThread);
    ~ExchangeOnEvent();
    ExchangeOnEvent(const ExchangeOnEvent &) = delete;
    ExchangeOnEvent &operator=(const ExchangeOnEvent &) = delete;

    // Whether the watch was set up.
    bool watching() const { return m_inotify >= 0; }
    // Whether the exchange was made.
    bool exchanged() const { return m_exchanged; }

private:
    static void exchangeOnSignal(int);
    bool makeExchange();
    void makeOnOwnThread();
    void makeOnSignal();

    const QByteArray m_first;
    const QByteArray m_second;
    int m_inotify = -1;
    int m_stop = -1;
    std::atomic<bool> m_exchanged{false};
    std::thread m_thread;
    bool m_signalled = false;
    struct sigaction m_savedAction = {};
};
