/*
 * Checks and converts the text forms of network addresses that the other network sources pass
 * around: IPv4 and MAC syntax, the replacement of a VPN adapter's MAC, and netmasks between dotted
 * and prefix-length form. Each check logs a warning when it rejects its input. The mask helpers
 * read each dotted part as a decimal number.
 */
#include "network_utils.h"
#include "network_utils_p.h"

#include <QDebug>
#include <QRegExp>
#include <QtAlgorithms>

#include <algorithm>

bool checkIp(const QString &ip)
{
    if (ip.isEmpty()) {
        qWarning() << "[" << "checkIp" << "]" << "Ip is empty";
        return false;
    }
    // One octet from 0 to 255: one or two digits, 100–199, 200–249 or 250–255. "256" and "300"
    // match no branch, and "001" is too long for the first one.
    const QString octet = QStringLiteral("(\\d{1,2}|1\\d\\d|2[0-4]\\d|25[0-5])");
    const QRegExp pattern(QStringLiteral("^%1\\.%1\\.%1\\.%1$").arg(octet));
    const bool valid = pattern.exactMatch(ip.trimmed());
    if (!valid)
        qWarning() << "[" << "checkIp" << "]" << "Ip is invalid, ip =" << ip;
    return valid;
}

bool checkMAC(const QString &mac)
{
    if (mac.isEmpty()) {
        qWarning() << "[" << "checkMAC" << "]" << "Mac is empty";
        return false;
    }
    const QRegExp pattern(QStringLiteral("^%1:%1:%1:%1:%1:%1$").arg(QLatin1String("[A-Fa-f0-9]{2}")));
    const QString trimmed = mac.trimmed();
    if (!pattern.exactMatch(trimmed)) {
        qWarning() << "[" << "checkMAC" << "]" << "Mac is invalid, mac =" << mac;
        return false;
    }
    // The pattern accepts the all-zero address, so it is refused here, without a warning.
    return trimmed != QLatin1String("00:00:00:00:00:00");
}

QString validIpOrEmpty(const QString &ip)
{
    // Returns `ip` as given, surrounding blanks included, even though checkIp judged it trimmed.
    return checkIp(ip) ? ip : QString();
}

QString filterInvalidVpnMac(const QString &mac, const QStringList &macs)
{
    static const QString vpnAdapterMac = QStringLiteral("02-50-F2-00-00-02");
    const auto usable = [](const QString &candidate) {
        return !candidate.isEmpty() && candidate.compare(vpnAdapterMac, Qt::CaseInsensitive) != 0;
    };
    QString hostMac = mac;
    // If no entry of `macs` is usable, the incoming MAC comes back unchanged, even when it is
    // empty.
    if (!usable(mac)) {
        const auto found = std::find_if(macs.cbegin(), macs.cend(), usable);
        if (found != macs.cend())
            hostMac = *found;
    }
    qDebug() << "[" << "filterInvalidVpnMac" << "]" << "mac(IN) =" << mac << ", hostMac(OUT) =" << hostMac;
    return hostMac;
}

int maskBitCount(const QString &mask)
{
    int bits = 0;
    const QStringList parts = mask.split(QLatin1Char('.'));
    for (const QString &part : parts)
        bits += qPopulationCount(part.toUInt());
    return bits;
}

int maskToPrefixLength(const QString &mask)
{
    int prefixLength = 0;
    const QStringList parts = mask.split(QLatin1Char('.'));
    for (const QString &part : parts) {
        // For 240 (11110000), the four ones shift it to 0xF00, whose low byte is 0, so it passes.
        // For 127 (01111111), a shift by seven gives 0x3F80, which leaves 0x80, so the result is
        // -1.
        const quint32 octet = part.toUInt();
        const int ones = qPopulationCount(octet);
        // The ones of a mask octet sit at its top: shifted out, nothing is left.
        if (ones != 8 && ((quint64(octet) << ones) & 0xFF) != 0)
            return -1;
        prefixLength += ones;
    }
    // A dotted text with more full octets than four, such as five 255s that sum to 40, gives -1.
    return prefixLength < 33 ? prefixLength : -1;
}

QString prefixLengthToMask(unsigned int prefixLength)
{
    if (prefixLength > 32)
        return QString();
    // Shifting a 32-bit value by 32 is undefined in C++, so prefix 0 takes its own branch. A
    // prefix of 24 gives 0xFFFFFF00, printed high byte first as 255.255.255.0.
    const quint32 mask = prefixLength == 0 ? 0 : ~quint32(0) << (32 - prefixLength);
    QStringList octets;
    for (int shift = 24; shift >= 0; shift -= 8)
        octets.append(QString::number((mask >> shift) & 0xFF));
    return octets.join(QLatin1Char('.'));
}
