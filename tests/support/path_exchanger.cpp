#include "path_exchanger.h"

#include <QFile>

#include <future>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <stdio.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

PathExchanger::PathExchanger(const QString &first, const QString &second)
{
    m_thread = std::thread([this, a = QFile::encodeName(first), b = QFile::encodeName(second)] {
        while (!m_stop) {
            if (::renameat2(AT_FDCWD, a.constData(), AT_FDCWD, b.constData(), RENAME_EXCHANGE) != 0) {
                m_exchanges = -1;
                return;
            }
            ++m_exchanges;
        }
    });
}

PathExchanger::~PathExchanger()
{
    m_stop = true;
    m_thread.join();
}

int PathExchanger::exchanges() const
{
    return m_exchanges;
}

ExchangeOnEvent::ExchangeOnEvent(const QString &watched, std::uint32_t events, const QString &first,
                                 const QString &second)
    : m_inotify(::inotify_init1(IN_CLOEXEC))
    , m_stop(::eventfd(0, EFD_CLOEXEC))
{
    if (m_inotify >= 0
        && ::inotify_add_watch(m_inotify, QFile::encodeName(watched).constData(), events) < 0) {
        ::close(m_inotify);
        m_inotify = -1;
    }
    if (m_inotify < 0)
        return;
    // A new thread runs at the usual priority until it has raised its own,
    // and a loaded machine may not run it at all before the walk is over:
    // the walk starts once the thread is ready to preempt it.
    std::promise<void> ready;
    const std::future<void> started = ready.get_future();
    m_thread = std::thread([this, ready = std::move(ready), a = QFile::encodeName(first),
                            b = QFile::encodeName(second)]() mutable {
        sched_param priority = {};
        priority.sched_priority = sched_get_priority_min(SCHED_FIFO);
        pthread_setschedparam(pthread_self(), SCHED_FIFO, &priority);
        ready.set_value();
        pollfd watches[2] = {{m_inotify, POLLIN, 0}, {m_stop, POLLIN, 0}};
        while (::poll(watches, 2, -1) < 0) {
        }
        if (watches[0].revents & POLLIN)
            m_exchanged = ::renameat2(AT_FDCWD, a.constData(), AT_FDCWD, b.constData(), RENAME_EXCHANGE) == 0;
    });
    started.wait();
}

ExchangeOnEvent::~ExchangeOnEvent()
{
    if (m_thread.joinable()) {
        const std::uint64_t one = 1;
        if (::write(m_stop, &one, sizeof one) != sizeof one)
            qFatal("cannot stop the exchange thread");
        m_thread.join();
    }
    if (m_inotify >= 0)
        ::close(m_inotify);
    if (m_stop >= 0)
        ::close(m_stop);
}
