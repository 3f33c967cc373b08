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
#include <sys/syscall.h>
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

namespace {

// The object whose exchange the next signal makes; taken by the first.
std::atomic<ExchangeOnEvent *> signalledExchange{nullptr};

} // namespace

ExchangeOnEvent::ExchangeOnEvent(const QString &watched, std::uint32_t events, const QString &first,
                                 const QString &second, Maker maker)
    : m_first(QFile::encodeName(first))
    , m_second(QFile::encodeName(second))
    , m_inotify(::inotify_init1(IN_CLOEXEC))
{
    if (m_inotify >= 0
        && ::inotify_add_watch(m_inotify, QFile::encodeName(watched).constData(), events) < 0) {
        ::close(m_inotify);
        m_inotify = -1;
    }
    if (m_inotify < 0)
        return;
    if (maker == Maker::OwnThread)
        makeOnOwnThread();
    else
        makeOnSignal();
}

bool ExchangeOnEvent::makeExchange()
{
    return ::renameat2(AT_FDCWD, m_first.constData(), AT_FDCWD, m_second.constData(), RENAME_EXCHANGE) == 0;
}

void ExchangeOnEvent::makeOnOwnThread()
{
    m_stop = ::eventfd(0, EFD_CLOEXEC);
    // A new thread runs at the usual priority until it has raised its own,
    // and a loaded machine may not run it at all before the walk is over:
    // the walk starts once the thread is ready to preempt it.
    std::promise<void> ready;
    const std::future<void> started = ready.get_future();
    m_thread = std::thread([this, ready = std::move(ready)]() mutable {
        sched_param priority = {};
        priority.sched_priority = sched_get_priority_min(SCHED_FIFO);
        pthread_setschedparam(pthread_self(), SCHED_FIFO, &priority);
        ready.set_value();
        pollfd watches[2] = {{m_inotify, POLLIN, 0}, {m_stop, POLLIN, 0}};
        while (::poll(watches, 2, -1) < 0) {
        }
        if (watches[0].revents & POLLIN)
            m_exchanged = makeExchange();
    });
    started.wait();
}

// The kernel sends the signal from within the call that queues the event, to
// this thread alone; a signal for the running thread is taken on the way
// back from that call.
void ExchangeOnEvent::makeOnSignal()
{
    struct sigaction action = {};
    action.sa_handler = &ExchangeOnEvent::exchangeOnSignal;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    const f_owner_ex owner = {F_OWNER_TID, pid_t(::syscall(SYS_gettid))};
    if (signalledExchange.exchange(this) != nullptr)
        qFatal("two exchanges on a signal at once");
    m_signalled = ::sigaction(SIGIO, &action, &m_savedAction) == 0;
    if (!m_signalled || ::fcntl(m_inotify, F_SETOWN_EX, &owner) != 0
        || ::fcntl(m_inotify, F_SETFL, ::fcntl(m_inotify, F_GETFL) | O_ASYNC) != 0)
        qFatal("cannot have the inotify events signalled");
}

void ExchangeOnEvent::exchangeOnSignal(int)
{
    if (ExchangeOnEvent *pending = signalledExchange.exchange(nullptr))
        pending->m_exchanged = pending->makeExchange();
}

ExchangeOnEvent::~ExchangeOnEvent()
{
    if (m_thread.joinable()) {
        const std::uint64_t one = 1;
        if (::write(m_stop, &one, sizeof one) != sizeof one)
            qFatal("cannot stop the exchange thread");
        m_thread.join();
    }
    // Closed first, so that no signal comes after the handler is gone.
    if (m_inotify >= 0)
        ::close(m_inotify);
    if (m_stop >= 0)
        ::close(m_stop);
    if (m_signalled) {
        ::sigaction(SIGIO, &m_savedAction, nullptr);
        signalledExchange = nullptr;
    }
}
