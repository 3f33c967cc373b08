#include "server_info.h"

#include "internationalization.h"
#include "server_info_p.h"
#include "tolvane_worker.h"

#include <QCoreApplication>
#include <QDebug>
#include <QSettings>
#include <QStandardPaths>

namespace {

QString settingsPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
            + QStringLiteral("/Corvelle") + QStringLiteral("/settings.ini");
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

    QSettings settings(settingsPath(), QSettings::IniFormat);
    settings.setIniCodec("UTF-8");
    settings.beginGroup(QStringLiteral("SERVERINFO"));
    if (!settings.contains(QStringLiteral("CURSERVERIP"))) {
        qWarning() << "current server ip empty";
        settings.endGroup();
        return;
    }
    m_ip = settings.value(QStringLiteral("CURSERVERIP")).toString();

    const int count = settings.beginReadArray(QStringLiteral("SERVERS"));
    for (int i = 0; i < count; ++i) {
        settings.setArrayIndex(i);
        if (!settings.contains(QStringLiteral("SERVERIP")))
            continue;
        const QString serverIp = settings.value(QStringLiteral("SERVERIP")).toString();
        const QString secondServerIp = settings.value(QStringLiteral("SECONDSERVERIP")).toString();
        if (serverIp == m_ip || secondServerIp == m_ip) {
            m_port = settings.value(QStringLiteral("SERVERPORT")).toString();
            break;
        }
    }
    settings.endArray();
    settings.endGroup();

    if ((m_ip == oldIp && m_port == oldPort) || m_ip.isEmpty() || m_port.isEmpty())
        return;

    // The old worker goes before the new one starts.
    m_worker.reset();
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

void ServerInfo::query()
{
    if (m_worker)
        m_worker->queryServerTypeInfo();
}

// Runs on the thread that emits the result; touches nothing but the atomic flag.
void ServerInfo::onQueryServerTypeInfoResult(const tagServerTypeInfoResp &resp, bool success)
{
    if (!success)
        qInfo() << QString(QStringLiteral("check server available failed : ") + resp.errorMsg);
    m_available.store(success);
}

TolvaneWorker *serverInfoWorker(const ServerInfo &info)
{
    return info.m_worker.get();
}
