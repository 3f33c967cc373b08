/*
 * Picks the local IPv4 address, and its interface's MAC, for talking to a server. localCandidates
 * gathers each usable address of each interface. getHostIp then prefers a sole candidate, then one
 * whose subnet contains the server's address, then one that opens a TCP connection to the server,
 * and otherwise the first. Both wrappers pass port 0, so no connection is tried; getDefaultHostIp
 * also passes no server, so only a sole or first candidate can be chosen.
 */
#include "network_utils.h"
#include "network_utils_p.h"

#include <QDebug>
#include <QHostAddress>
#include <QNetworkProxy>
#include <QTcpSocket>

namespace {

struct Candidate
{
    QString mac;
    QString ip;
    QString mask;
};

QList<Candidate> localCandidates()
{
    QList<Candidate> candidates;
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &networkInterface : interfaces) {
        const QList<QNetworkAddressEntry> entries = usableIpv4Entries(networkInterface);
        for (const QNetworkAddressEntry &entry : entries)
            candidates.append({networkInterface.hardwareAddress(), entry.ip().toString(),
                               entry.netmask().toString()});
    }
    return candidates;
}

const Candidate *candidateInServerSubnet(const QList<Candidate> &candidates, const QString &server)
{
    // A host name gives a null address, which lies in no subnet.
    const QHostAddress serverAddress(server);
    for (const Candidate &candidate : candidates) {
        if (serverAddress.isInSubnet(QHostAddress(candidate.ip), maskBitCount(candidate.mask))) {
            qDebug() << "[" << "getHostIp" << "]" << "InSubnet, ip =" << candidate.ip;
            // Returns a pointer into `candidates`, which is valid only while that list lives.
            return &candidate;
        }
    }
    return nullptr;
}

const Candidate *candidateReachingServer(const QList<Candidate> &candidates, const QString &server,
                                         quint16 port)
{
    for (const Candidate &candidate : candidates) {
        QTcpSocket socket;
        socket.setProxy(QNetworkProxy::NoProxy);
        // Binding to the candidate's address makes the attempt leave from that address. A
        // candidate whose bind fails is skipped.
        if (!socket.bind(QHostAddress(candidate.ip)))
            continue;
        socket.connectToHost(server, port);
        // Each candidate can block for up to 3000 ms, so a full pass costs up to three seconds per
        // address.
        if (socket.waitForConnected(3000)) {
            socket.close();
            qDebug() << "[" << "getHostIp" << "]" << "TcpSocket Connected, ip =" << candidate.ip;
            return &candidate;
        }
    }
    return nullptr;
}

} // namespace

bool getHostIp(const QString &server, quint16 &port, QString &mac, QString &ip)
{
    mac.clear();
    ip.clear();
    const QList<Candidate> candidates = localCandidates();
    if (candidates.isEmpty()) {
        qCritical() << "[" << "getHostIp" << "]" << "Get local ip failed";
        return false;
    }
    if (candidates.size() == 1) {
        qInfo() << "[" << "getHostIp" << "]" << "Only got one ip";
        // The sole candidate's MAC is returned without the VPN-adapter filtering that the other
        // paths apply.
        mac = candidates.first().mac;
        ip = candidates.first().ip;
        return true;
    }

    const Candidate *chosen = nullptr;
    if (!server.isEmpty()) {
        chosen = candidateInServerSubnet(candidates, server);
        if (!chosen && port != 0)
            chosen = candidateReachingServer(candidates, server, port);
    }
    if (!chosen) {
        qInfo() << "[" << "getHostIp" << "]" << "Return default ip";
        chosen = &candidates.first();
    }

    QStringList macs;
    for (const Candidate &candidate : candidates)
        macs.append(candidate.mac);
    // The chosen candidate's MAC may be replaced by the first other usable MAC in the list, while
    // ip stays the chosen candidate's.
    mac = filterInvalidVpnMac(chosen->mac, macs);
    ip = chosen->ip;
    return true;
}

bool getHostIpBySubnet(const QString &server, QString &mac, QString &ip)
{
    quint16 noPort = 0;
    return getHostIp(server, noPort, mac, ip);
}

bool getDefaultHostIp(QString &mac, QString &ip)
{
    quint16 noPort = 0;
    return getHostIp(QString(), noPort, mac, ip);
}
