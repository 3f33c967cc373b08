#include "server_info.h"

#include "client_settings_reader.h"
#include "documents_location.h"
#include "internationalization.h"
#include "log_text.h"
#include "server_info_p.h"
#include "tolvane_worker.h"

#include <QCoreApplication>
#include <QDebug>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <algorithm>

namespace {

QString settingsPath()
{
    return documentsLocation() + QStringLiteral("/Corvelle") + QStringLiteral("/settings.ini");
}

// What the settings file names: the current address, if any, and the port of
// the first entry that holds it.
struct ConfiguredServer
{
    bool named = false;
    QString ip;
    QString port;
};

// The numbers of the entries of the server array that hold an address, in
// order, up to the array's size: an entry without an address is skipped, and
// the size may claim far more entries than the file holds.
QVector<int> entriesWithAddress(const IniGroup &serverInfo, int size)
{
    QVector<int> entries;
    const QStringList keys = serverInfo.keys();
    for (const QString &key : keys) {
        const QStringList parts = key.split(QLatin1Char('/'));
        if (parts.size() != 3 || parts.at(0) != QLatin1String("SERVERS")
            || parts.at(2) != QLatin1String("SERVERIP")) {
            continue;
        }
        // Entries are numbered from 1, as Qt writes the numbers.
        bool number = false;
        const int entry = parts.at(1).toInt(&number);
        if (number && entry >= 1 && entry <= size && QString::number(entry) == parts.at(1))
            entries.append(entry);
    }
    std::sort(entries.begin(), entries.end());
    return entries;
}

ConfiguredServer readConfiguredServer(const IniGroup &serverInfo)
{
    ConfiguredServer server;
    if (!serverInfo.contains(QStringLiteral("CURSERVERIP")))
        return server;
    server.named = true;
    server.ip = serverInfo.value(QStringLiteral("CURSERVERIP"));

    // The size as QSettings::beginReadArray reads it.
    const int size = QVariant(serverInfo.value(QStringLiteral("SERVERS/size"))).toInt();
    const QVector<int> entries = entriesWithAddress(serverInfo, size);
    for (const int entry : entries) {
        const QString prefix = QStringLiteral("SERVERS/%1/").arg(entry);
        const QString serverIp = serverInfo.value(prefix + QStringLiteral("SERVERIP"));
        const QString secondServerIp = serverInfo.value(prefix + QStringLiteral("SECONDSERVERIP"));
        if (serverIp == server.ip || secondServerIp == server.ip) {
            server.port = serverInfo.value(prefix + QStringLiteral("SERVERPORT"));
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

    const ConfiguredServer server =
            readConfiguredServer(readClientSettingsGroup(settingsPath(), QStringLiteral("SERVERINFO")));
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
