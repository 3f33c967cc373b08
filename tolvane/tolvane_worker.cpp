#include "tolvane_worker.h"

#include "server_type_query.h"

#include <condition_variable>
#include <mutex>
#include <thread>

class TolvaneWorkerPrivate
{
public:
    explicit TolvaneWorkerPrivate(TolvaneWorker *q) : q(q) {}

    void run();

    TolvaneWorker *const q;
    std::mutex mutex; // guards connection, queryRequested and the setting of stopping
    std::condition_variable wake;
    TolvaneConnection connection;
    bool queryRequested = false; // true from the accepted call until its answer is out
    std::atomic<bool> stopping{false};
    // Held while a result is emitted, so that the destructor waits for a running
    // handler and none starts after it.
    std::mutex delivery;
    std::thread thread;
};

void TolvaneWorkerPrivate::run()
{
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        wake.wait(lock, [this] { return queryRequested || stopping; });
        if (stopping)
            return;
        const TolvaneConnection target = connection;
        lock.unlock();

        tagServerTypeInfoResp response;
        const bool success = queryServerType(target, stopping, &response);
        {
            std::lock_guard<std::mutex> delivering(delivery);
            if (!stopping)
                emit q->queryServerTypeInfoResult(response, success);
        }

        lock.lock();
        queryRequested = false;
    }
}

TolvaneWorker::TolvaneWorker(QObject *parent)
    : QObject(parent)
    , d(new TolvaneWorkerPrivate(this))
{
    d->thread = std::thread([this] { d->run(); });
}

TolvaneWorker::~TolvaneWorker()
{
    {
        std::lock_guard<std::mutex> delivering(d->delivery);
        std::lock_guard<std::mutex> lock(d->mutex);
        d->stopping = true;
    }
    d->wake.notify_one();
    d->thread.join();
}

void TolvaneWorker::initConnection(const QString &certPath, const QString &ip, quint16 port,
                                   bool english)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->connection = {certPath, ip, port, english};
}

void TolvaneWorker::queryServerTypeInfo()
{
    {
        std::lock_guard<std::mutex> lock(d->mutex);
        if (d->queryRequested)
            return;
        d->queryRequested = true;
    }
    d->wake.notify_one();
}
