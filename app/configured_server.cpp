#include "configured_server.h"

ConfiguredServer configuredServer(const IniGroup &serverInfo)
{
    ConfiguredServer server;
    if (!serverInfo.contains(QStringLiteral("CURSERVERIP")))
        return server;
    server.named = true;
    server.ip = serverInfo.value(QStringLiteral("CURSERVERIP"));

    const QString array = QStringLiteral("SERVERS");
    const QString address = QStringLiteral("SERVERIP");
    const int size = serverInfo.arraySize(array);
    // The size may claim far more entries than the file holds: the entries
    // whose reading finds nothing and changes nothing are passed over.
    for (qint64 entry = serverInfo.nextArrayEntry(array, address, 1); entry <= size;
         entry = serverInfo.nextArrayEntry(array, address, entry + 1)) {
        const QString prefix = array + QStringLiteral("/%1/").arg(entry);
        if (!serverInfo.contains(prefix + address))
            continue;
        const QString serverIp = serverInfo.value(prefix + address);
        const QString secondServerIp = serverInfo.value(prefix + QStringLiteral("SECONDSERVERIP"));
        if (serverIp == server.ip || secondServerIp == server.ip) {
            server.port = serverInfo.value(prefix + QStringLiteral("SERVERPORT"));
            break;
        }
    }
    return server;
}
