#pragma once

#include "window_text.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <memory>

class TolvaneWorker;
struct tagServerTypeInfoResp;

// The desktop client's configured server and whether it answers. The answer
// comes from the worker library, possibly on a thread of its own, and is shown
// at the next refresh.
class ServerInfo : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString ip READ ip NOTIFY serverInfoChanged)
    Q_PROPERTY(QString port READ port NOTIFY serverInfoChanged)
    Q_PROPERTY(bool available READ available NOTIFY serverInfoChanged)

public:
    explicit ServerInfo(QObject *parent = nullptr);
    ~ServerInfo() override;

    // The window gets the texts cut; the worker is handed them as configured.
    QString ip() const { return windowText(m_ip); }
    QString port() const { return windowText(m_port); }
    bool available() const;

    void update();
    void readConfig();
    void query();

signals:
    void serverInfoChanged();

private:
    void onQueryServerTypeInfoResult(const tagServerTypeInfoResp &resp, bool success);

    friend TolvaneWorker *serverInfoWorker(const ServerInfo &info);

    QString m_ip;
    QString m_port;
    QString m_certificatePath;
    std::atomic<bool> m_available{false};
    std::unique_ptr<TolvaneWorker> m_worker;
};
