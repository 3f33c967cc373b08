#include "server_info.h"

#include "client_settings_reader.h"
#include "internationalization.h"
#include "log_text.h"
#include "server_info_p.h"
#include "tolvane_worker.h"

#include <QCoreApplication>
#include <QDebug>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>

namespace {

QString settingsPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
            + QStringLiteral("/Corvelle") + QStringLiteral("/settings.ini");
}

// What the settings file names: the current address, if any, and the port of
// the first entry that holds it.
struct ConfiguredServer
{
    bool named = false;
    QString ip;
    QString port;
};

// The highest entry number of the array open in `settings`: a size entry may
// claim far more entries than the file holds.
int highestEntry(QSettings &settings)
{
    int highest = 0;
    const QStringList entries = settings.childGroups();
    for (const QString &entry : entries) {
        bool number = false;
        const int index = entry.toInt(&number);
        if (number)
            highest = qMax(highest, index);
    }
    return highest;
}

ConfiguredServer readConfiguredServer(QSettings &settings)
{
    ConfiguredServer server;
    settings.beginGroup(QStringLiteral("SERVERINFO"));
    if (!settings.contains(QStringLiteral("CURSERVERIP")))
        return server;
    server.named = true;
    server.ip = settings.value(QStringLiteral("CURSERVERIP")).toString();

    settings.beginGroup(QStringLiteral("SERVERS"));
    const int held = highestEntry(settings);
    settings.endGroup();
    const int count = qMin(settings.beginReadArray(QStringLiteral("SERVERS")), held);
    for (int i = 0; i < count; ++i) {
        settings.setArrayIndex(i);
        if (!settings.contains(QStringLiteral("SERVERIP")))
            continue;
        const QString serverIp = settings.value(QStringLiteral("SERVERIP")).toString();
        const QString secondServerIp = settings.value(QStringLiteral("SECONDSERVERIP")).toString();
        if (serverIp == server.ip || secondServerIp == server.ip) {
            server.port = settings.value(QStringLiteral("SERVERPORT")).toString();
            break;
        }
    }
    return server;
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

    ConfiguredServer server;
    readClientSettings(settingsPath(), [&server](QSettings &settings) {
        server = readConfiguredServer(settings);
    });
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
