#pragma once

#include <QObject>
#include <QString>

#include <memory>

#if defined(TOLVANE_BUILDING_LIBRARY)
#define TOLVANE_EXPORT Q_DECL_EXPORT
#else
#define TOLVANE_EXPORT Q_DECL_IMPORT
#endif

// The answer to one server-type query.
struct tagServerTypeInfoResp
{
    // The gRPC status code of the call, or the server's own error code when the
    // call went through; 0 on success.
    qint32 errorCode = 0;
    // The name the server gave; empty when it gave none.
    QString name;
    // Why the query failed, in the language chosen by initConnection; empty on success.
    QString errorMsg;
};

class TolvaneWorkerPrivate;

// Queries one server on a thread of its own.
class TOLVANE_EXPORT TolvaneWorker : public QObject
{
    Q_OBJECT

public:
    explicit TolvaneWorker(QObject *parent = nullptr);
    // Returns without waiting for a running query, which is cancelled and ends
    // on its own. Once the destructor has begun, no result is emitted any more;
    // one being emitted at that moment is finished before the destructor returns.
    ~TolvaneWorker() override;

    void initConnection(const QString &certPath, const QString &ip, quint16 port, bool english);

    // Returns at once; the answer is queryServerTypeInfoResult. While a query
    // runs, further calls are ignored.
    void queryServerTypeInfo();

signals:
    // Emitted from the worker's own thread. A handler must not delete the worker.
    void queryServerTypeInfoResult(const tagServerTypeInfoResp &resp, bool success);

private:
    std::unique_ptr<TolvaneWorkerPrivate> d;
};
