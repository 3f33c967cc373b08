#include "server_info.h"

#include "client_settings_reader.h"
#include "configured_server.h"
#include "documents_location.h"
#include "internationalization.h"
#include "log_text.h"
#include "server_info_p.h"
#include "tolvane_worker.h"

#include <QCoreApplication>
#include <QDebug>

namespace {

QString settingsPath()
{
    return documentsLocation() + QStringLiteral("/Corvelle") + QStringLiteral("/settings.ini");
}

} // namespace

ServerInfo::ServerInfo(QObject *parent)
    : QObject(parent)
{
}

// Out of line, where TolvaneWorker is complete.
ServerInfo::~ServerInfo() = default;

void ServerInfo::update()
{
    readConfig();
    query();
    emit serverInfoChanged();
}

void ServerInfo::readConfig()
{
    const QString oldIp = m_ip;
    const QString oldPort = m_port;
    m_ip.clear();
    m_port.clear();

    const ConfiguredServer server =
            configuredServer(readClientSettingsGroup(settingsPath(), QStringLiteral("SERVERINFO")));
    if (!server.named) {
        qWarning() << "current server ip empty";
        return;
    }
    m_ip = server.ip;
    m_port = server.port;

    if ((m_ip == oldIp && m_port == oldPort) || m_ip.isEmpty() || m_port.isEmpty())
        return;

    // The old worker goes before the new one starts, and so does its verdict:
    // once the old worker is gone, no answer of it can arrive.
    m_worker.reset();
    m_available.store(false);
    m_worker.reset(new TolvaneWorker());
    TolvaneWorker *worker = m_worker.get();
    connect(worker, &TolvaneWorker::queryServerTypeInfoResult, worker,
            [this](const tagServerTypeInfoResp &resp, bool success) {
                onQueryServerTypeInfoResult(resp, success);
            },
            Qt::DirectConnection);
    m_certificatePath =
            QCoreApplication::applicationDirPath() + QStringLiteral("/config/grpcserver.pem");
    const bool english = Internationalization::getInstance()->isEnglish();
    // A text that is not a 16-bit number gives 0.
    worker->initConnection(m_certificatePath, m_ip, m_port.toUShort(nullptr, 10), english);
}

// With no address or no port the kept worker, if any, asks a server the row no
// longer names, so its answers say nothing about what is shown.
bool ServerInfo::available() const
{
    return !m_ip.isEmpty() && !m_port.isEmpty() && m_available.load();
}

void ServerInfo::query()
{
    if (m_worker)
        m_worker->queryServerTypeInfo();
}

// Runs on the thread that emits the result; touches nothing but the atomic flag.
void ServerInfo::onQueryServerTypeInfoResult(const tagServerTypeInfoResp &resp, bool success)
{
    if (!success)
        qInfo() << QString(QStringLiteral("check server available failed : ") + logText(resp.errorMsg));
    m_available.store(success);
}

TolvaneWorker *serverInfoWorker(const ServerInfo &info)
{
    return info.m_worker.get();
}
