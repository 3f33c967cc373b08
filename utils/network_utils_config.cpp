/*
 * Builds one NetConfigRecord per interface that has a usable IPv4 address. Addresses, MAC and MTU
 * come from Qt's interface list. The connection name, IPv4 method, gateway and DNS servers come
 * from nmcli output read through the shell. getNetConfigs fills the address fields first, and then
 * readConnection asks nmcli about the connection named in the record, so that name must be set
 * before it runs. Any gateway or DNS text that checkIp refuses becomes empty.
 */
#include "network_utils.h"
#include "network_utils_p.h"

#include "process_utils.h"
#include "shell_word.h"

#include <QDebug>
#include <QHostAddress>

namespace {

// One value of an nmcli listing: the text after the first colon of the line
// that `grep` picks from "nmcli <object> <name>".
QString nmcliValue(const char *object, const QString &name, const char *grep)
{
    // The name goes through shellWord before it joins the pipeline, while `object` and `grep` are
    // spliced in as they stand. awk keeps only the second colon-separated field, so a value that
    // itself holds colons is cut at its first one.
    return start(QStringLiteral("nmcli %1 %2 | %3 | awk -F':' '{print $2}'")
                     .arg(QLatin1String(object), shellWord(name), QLatin1String(grep)));
}

QString connectionValue(const QString &connection, const char *grep)
{
    // Any text that checkIp refuses comes back as "".
    return validIpOrEmpty(nmcliValue("con show", connection, grep));
}

void readConnection(NetConfigRecord &record)
{
    // A method other than manual or auto leaves `automatic` at its default, true.
    const QString method = nmcliValue("con show", record.connection, "grep ipv4.method:");
    if (method.compare(QLatin1String("manual"), Qt::CaseInsensitive) == 0)
        record.automatic = false;
    else if (method.compare(QLatin1String("auto"), Qt::CaseInsensitive) == 0)
        record.automatic = true;

    // The configured gateway, else the one the active connection reports.
    record.gateway = connectionValue(record.connection, "grep ipv4.gateway:");
    if (record.gateway.isEmpty())
        record.gateway = connectionValue(record.connection, "grep -i IP4.GATEWAY:");

    const QStringList dns =
        nmcliValue("con show", record.connection, "grep ipv4.dns:").split(QLatin1Char(','));
    record.dns1 = validIpOrEmpty(dns.value(0));
    if (dns.size() > 1)
        record.dns2 = validIpOrEmpty(dns.at(1));
    // Each DNS slot falls back on its own, so a configured first server can be paired with a
    // second server taken from the active-state fields.
    if (record.dns1.isEmpty())
        record.dns1 = connectionValue(record.connection, "grep -i 'IP4.DNS\\[1\\]:'");
    if (record.dns2.isEmpty())
        record.dns2 = connectionValue(record.connection, "grep -i 'IP4.DNS\\[2\\]:'");
}

} // namespace

QList<QNetworkAddressEntry> usableIpv4Entries(const QNetworkInterface &networkInterface)
{
    QList<QNetworkAddressEntry> usable;
    const QList<QNetworkAddressEntry> entries = networkInterface.addressEntries();
    for (const QNetworkAddressEntry &entry : entries) {
        const QHostAddress address = entry.ip();
        if (address.protocol() == QAbstractSocket::IPv4Protocol && address != QHostAddress::AnyIPv4
            && address != QHostAddress(QHostAddress::LocalHost))
            usable.append(entry);
    }
    return usable;
}

bool NetConfigRecord::matches(const QString &otherMac, const QString &otherConnection,
                              bool otherAutomatic, const QString &otherIp, const QString &otherMask,
                              const QString &otherGateway, const QString &otherDns1,
                              const QString &otherDns2) const
{
    // The arguments are compared against this record's own fields, so their order follows the
    // fields of the record.
    return otherMac.compare(mac, Qt::CaseInsensitive) == 0
        && otherConnection.compare(connection, Qt::CaseInsensitive) == 0
        && otherAutomatic == automatic && otherIp == ip && otherMask == mask
        && otherGateway == gateway && otherDns1 == dns1 && otherDns2 == dns2;
}

void print(const NetConfigRecord &record)
{
    // The MAC, the connection and the mtu are left out of the line.
    QString text = QStringLiteral("ip =") + record.ip + QStringLiteral(", mask =") + record.mask;
    for (auto addition = record.additions.cbegin(); addition != record.additions.cend(); ++addition)
        text += QStringLiteral(", addition_ip =") + addition.key() + QStringLiteral(", addition_mask =")
            + addition.value();
    text += QStringLiteral(", gateway =") + record.gateway + QStringLiteral(", dns1 =") + record.dns1
        + QStringLiteral(", dns2 =") + record.dns2;
    qDebug() << "[" << "print" << "]" << text;
}

void getNetConfigs(QList<NetConfigRecord> &configs)
{
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &networkInterface : interfaces) {
        NetConfigRecord record;
        // nmcli is asked about every interface, including those later skipped for having no usable
        // IPv4 address.
        record.connection = nmcliValue("device show", networkInterface.humanReadableName(),
                                       "grep -i GENERAL.CONNECTION:");
        record.mac = networkInterface.hardwareAddress();
        record.mtu = networkInterface.maximumTransmissionUnit();
        const QList<QNetworkAddressEntry> entries = usableIpv4Entries(networkInterface);
        // An interface whose only IPv4 address is loopback, or that has none, produces no record.
        if (entries.isEmpty())
            continue;
        // The first entry Qt lists becomes the primary address. Later entries go into additions
        // keyed by address, so a repeated address keeps the last netmask seen.
        record.ip = entries.first().ip().toString();
        record.mask = entries.first().netmask().toString();
        for (auto entry = entries.cbegin() + 1; entry != entries.cend(); ++entry)
            record.additions.insert(entry->ip().toString(), entry->netmask().toString());
        // Must run after connection is set, since each nmcli query it makes names that connection.
        readConnection(record);
        configs.append(record);
    }
}
