#pragma once

// Shared by the network_utils*.cpp sources.

#include <QList>
#include <QNetworkAddressEntry>
#include <QNetworkInterface>
#include <QString>

// The interface's IPv4 address entries other than 127.0.0.1 and 0.0.0.0.
QList<QNetworkAddressEntry> usableIpv4Entries(const QNetworkInterface &networkInterface);

// The "1" bits of every dotted part of a netmask, each part read as a decimal
// number, without checking that they form a mask.
int maskBitCount(const QString &mask);
