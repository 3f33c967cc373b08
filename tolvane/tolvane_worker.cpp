#include "tolvane_worker.h"

#include "server_type_query.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// Shared by the worker and its thread, which may outlive the worker: a query
// stuck anywhere must not hold up the thread that deletes the worker.
struct WorkerState
{
    explicit WorkerState(TolvaneWorker *q) : q(q) {}

    TolvaneWorker *const q; // used only while stopping is false, under delivery
    std::mutex mutex; // guards connection, queryRequested and the setting of stopping
    std::condition_variable wake;
    TolvaneConnection connection;
    bool queryRequested = false; // true from the accepted call until its answer is out
    std::atomic<bool> stopping{false};
    // Held while a result is emitted, so that the destructor waits for a running
    // handler and none starts after it.
    std::mutex delivery;
};

void run(const std::shared_ptr<WorkerState> &state)
{
    std::unique_lock<std::mutex> lock(state->mutex);
    for (;;) {
        state->wake.wait(lock, [&] { return state->queryRequested || state->stopping; });
        if (state->stopping)
            return;
        const TolvaneConnection target = state->connection;
        lock.unlock();

        tagServerTypeInfoResp response;
        const bool success = queryServerType(target, state->stopping, &response);
        {
            std::lock_guard<std::mutex> delivering(state->delivery);
            if (!state->stopping)
                emit state->q->queryServerTypeInfoResult(response, success);
        }

        lock.lock();
        state->queryRequested = false;
    }
}

} // namespace

class TolvaneWorkerPrivate
{
public:
    std::shared_ptr<WorkerState> state;
};

TolvaneWorker::TolvaneWorker(QObject *parent)
    : QObject(parent)
    , d(new TolvaneWorkerPrivate{std::make_shared<WorkerState>(this)})
{
    std::thread(run, d->state).detach();
}

TolvaneWorker::~TolvaneWorker()
{
    {
        std::lock_guard<std::mutex> delivering(d->state->delivery);
        std::lock_guard<std::mutex> lock(d->state->mutex);
        d->state->stopping = true;
    }
    d->state->wake.notify_one();
}

void TolvaneWorker::initConnection(const QString &certPath, const QString &ip, quint16 port,
                                   bool english)
{
    std::lock_guard<std::mutex> lock(d->state->mutex);
    d->state->connection = {certPath, ip, port, english};
}

void TolvaneWorker::queryServerTypeInfo()
{
    {
        std::lock_guard<std::mutex> lock(d->state->mutex);
        if (d->state->queryRequested)
            return;
        d->state->queryRequested = true;
    }
    d->state->wake.notify_one();
}
