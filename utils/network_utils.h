#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

// The network configuration of one interface.
struct NetConfigRecord
{
    QString mac;                      // hardware address, colon-separated pairs
    QString connection;               // NetworkManager connection active on the interface
    bool automatic = true;            // IPv4 address by DHCP rather than manual
    QString ip;                       // first IPv4 address
    QString mask;                     // netmask of ip
    QMap<QString, QString> additions; // further IPv4 addresses to their netmasks
    QString gateway;
    QString dns1;
    QString dns2;
    int mtu = 1500;

    // MAC and connection compared ignoring case, the rest exactly; additions
    // and mtu take no part.
    bool matches(const QString &mac, const QString &connection, bool automatic, const QString &ip,
                 const QString &mask, const QString &gateway, const QString &dns1,
                 const QString &dns2) const;
};

// A dotted-quad IPv4 address (surrounding blanks allowed).
bool checkIp(const QString &ip);
// Six colon-separated hexadecimal pairs, other than all zeros.
bool checkMAC(const QString &mac);
// `ip` itself when checkIp accepts it, else "".
QString validIpOrEmpty(const QString &ip);

// `mac`, unless it is empty or the known virtual VPN adapter's; then the first
// other non-empty MAC of `macs`.
QString filterInvalidVpnMac(const QString &mac, const QStringList &macs);

// 0..32, or -1 for an octet whose ones are not all at its top or a sum above 32.
int maskToPrefixLength(const QString &mask);
// The dotted netmask of a prefix length, "" above 32.
QString prefixLengthToMask(unsigned int prefixLength);

// Logs the record's addresses in one debug line.
void print(const NetConfigRecord &record);

// Appends one record per interface that has an IPv4 address other than
// 127.0.0.1; connection values come from nmcli.
void getNetConfigs(QList<NetConfigRecord> &configs);

// Chooses the local IPv4 address (and its interface's MAC) for reaching
// `server`: the only candidate, the one whose subnet holds the server, the
// first that connects to it on `port` (when not 0), or else the first.
bool getHostIp(const QString &server, quint16 &port, QString &mac, QString &ip);
bool getHostIpBySubnet(const QString &server, QString &mac, QString &ip);
bool getDefaultHostIp(QString &mac, QString &ip);
