/*
 * Tests the address helpers of the network utilities as pure functions. They cover IPv4 and MAC
 * validation, conversion between dotted masks and prefix lengths, and choosing a host MAC in place
 * of an empty or VPN adapter one. They also cover NetConfigRecord's comparison and its log line.
 * LogCapture records what each call logs, so the tests check the exact lines and their message
 * level as well as the return value.
 */
#include "log_capture.h"
#include "network_utils.h"

#include <QtTest>

class TestNetworkUtilsAddress : public QObject
{
    Q_OBJECT

private slots:
    void checkIp_acceptsDottedQuadsOnly_data();
    void checkIp_acceptsDottedQuadsOnly();
    void checkMAC_acceptsColonPairsButNotZero_data();
    void checkMAC_acceptsColonPairsButNotZero();
    void maskToPrefixLength_checksEachOctet_data();
    void maskToPrefixLength_checksEachOctet();
    void prefixLengthToMask_buildsDottedMask_data();
    void prefixLengthToMask_buildsDottedMask();
    void filterInvalidVpnMac_replacesEmptyOrVpnAdapterMac_data();
    void filterInvalidVpnMac_replacesEmptyOrVpnAdapterMac();
    void matches_ignoresCaseOfNamesOnly_data();
    void matches_ignoresCaseOfNamesOnly();
    void print_logsAddressesInOneLine();
};

// Valid input is four dot-separated decimal parts of 0 to 255 after trimming blanks. "01" passes
// but "001" fails, and 255, 250, 249 and 199 check the top of each digit range.
void TestNetworkUtilsAddress::checkIp_acceptsDottedQuadsOnly_data()
{
    QTest::addColumn<QString>("ip");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("warning");
    QTest::newRow("address") << "192.168.1.1" << true << "";
    QTest::newRow("blanks around") << " 192.168.1.1\t" << true << "";
    QTest::newRow("leading zeros") << "01.2.3.4" << true << "";
    QTest::newRow("highest octets") << "255.250.249.199" << true << "";
    QTest::newRow("octet above 255") << "256.1.1.1" << false << "[ checkIp ] Ip is invalid, ip = \"256.1.1.1\"";
    QTest::newRow("three digits with zero") << "001.2.3.4" << false << "[ checkIp ] Ip is invalid, ip = \"001.2.3.4\"";
    QTest::newRow("three parts") << "1.2.3" << false << "[ checkIp ] Ip is invalid, ip = \"1.2.3\"";
    QTest::newRow("five parts") << "1.2.3.4.5" << false << "[ checkIp ] Ip is invalid, ip = \"1.2.3.4.5\"";
    QTest::newRow("nmcli placeholder") << "--" << false << "[ checkIp ] Ip is invalid, ip = \"--\"";
    // The warning quotes the input as given, blanks included, although the check trims it.
    QTest::newRow("untrimmed in warning") << " 1.2.3 " << false << "[ checkIp ] Ip is invalid, ip = \" 1.2.3 \"";
    QTest::newRow("empty") << "" << false << "[ checkIp ] Ip is empty";
}

void TestNetworkUtilsAddress::checkIp_acceptsDottedQuadsOnly()
{
    QFETCH(QString, ip);
    QFETCH(bool, valid);
    QFETCH(QString, warning);
    LogCapture log;
    // validIpOrEmpty returns the input untouched, blanks and all, when it is valid and an empty
    // string otherwise; it logs the same warning as checkIp, so an invalid ip gives that warning
    // twice.
    QCOMPARE(checkIp(ip), valid);
    QCOMPARE(validIpOrEmpty(ip), valid ? ip : QString());
    const QStringList expectedLines = warning.isEmpty() ? QStringList() : QStringList{warning, warning};
    QCOMPARE(log.lines(), expectedLines);
    // Every captured line must be a warning.
    QCOMPARE(log.lines(QtWarningMsg), log.lines());
}

// Six hexadecimal pairs joined by colons pass in any case after trimming; hyphens, five pairs or a
// non-hex digit fail with a warning.
void TestNetworkUtilsAddress::checkMAC_acceptsColonPairsButNotZero_data()
{
    QTest::addColumn<QString>("mac");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("warning");
    QTest::newRow("mixed case") << "0a:1B:2c:3D:4e:5F" << true << "";
    QTest::newRow("blanks around") << " 52:54:00:12:34:56 " << true << "";
    QTest::newRow("hyphens") << "0a-1B-2c-3D-4e-5F" << false
                             << "[ checkMAC ] Mac is invalid, mac = \"0a-1B-2c-3D-4e-5F\"";
    QTest::newRow("five pairs") << "52:54:00:12:34" << false
                                << "[ checkMAC ] Mac is invalid, mac = \"52:54:00:12:34\"";
    QTest::newRow("not hexadecimal") << "52:54:00:12:34:5g" << false
                                     << "[ checkMAC ] Mac is invalid, mac = \"52:54:00:12:34:5g\"";
    // All zeros is rejected without any log line, unlike the other invalid forms here.
    QTest::newRow("all zeros") << "00:00:00:00:00:00" << false << "";
    QTest::newRow("empty") << "" << false << "[ checkMAC ] Mac is empty";
}

void TestNetworkUtilsAddress::checkMAC_acceptsColonPairsButNotZero()
{
    QFETCH(QString, mac);
    QFETCH(bool, valid);
    QFETCH(QString, warning);
    LogCapture log;
    QCOMPARE(checkMAC(mac), valid);
    QCOMPARE(log.lines(), warning.isEmpty() ? QStringList() : QStringList{warning});
    QCOMPARE(log.lines(QtWarningMsg), log.lines());
}

void TestNetworkUtilsAddress::maskToPrefixLength_checksEachOctet_data()
{
    QTest::addColumn<QString>("mask");
    QTest::addColumn<int>("prefixLength");
    QTest::newRow("/24") << "255.255.255.0" << 24;
    QTest::newRow("/32") << "255.255.255.255" << 32;
    QTest::newRow("/0") << "0.0.0.0" << 0;
    QTest::newRow("/20") << "255.255.240.0" << 20;
    QTest::newRow("octets tested alone") << "255.255.0.255" << 24;
    QTest::newRow("ones not at the top") << "255.255.255.1" << -1;
    QTest::newRow("five parts") << "255.255.255.255.255" << -1;
    // 256 adds one set bit, giving 8 + 8 + 8 + 1 = 25.
    QTest::newRow("part above 255") << "255.255.255.256" << 25;
    // 4294967295 has all 32 bits set and counts as 32 by itself.
    QTest::newRow("one part of 32 ones") << "4294967295" << 32;
    // A part that isn't a number adds 0, so only the first 255 counts here; empty input gives 0.
    QTest::newRow("no number") << "255.x.0.0" << 8;
    QTest::newRow("empty") << "" << 0;
}

void TestNetworkUtilsAddress::maskToPrefixLength_checksEachOctet()
{
    QFETCH(QString, mask);
    QFETCH(int, prefixLength);
    QCOMPARE(maskToPrefixLength(mask), prefixLength);
}

// Prefix 20 is 8 + 8 + 4 ones, so the third octet is 11110000 = 240; a length of 33 gives an empty
// string.
void TestNetworkUtilsAddress::prefixLengthToMask_buildsDottedMask_data()
{
    QTest::addColumn<uint>("prefixLength");
    QTest::addColumn<QString>("mask");
    QTest::newRow("0") << 0u << "0.0.0.0";
    QTest::newRow("1") << 1u << "128.0.0.0";
    QTest::newRow("20") << 20u << "255.255.240.0";
    QTest::newRow("24") << 24u << "255.255.255.0";
    QTest::newRow("32") << 32u << "255.255.255.255";
    QTest::newRow("33") << 33u << "";
}

void TestNetworkUtilsAddress::prefixLengthToMask_buildsDottedMask()
{
    QFETCH(uint, prefixLength);
    QFETCH(QString, mask);
    QCOMPARE(prefixLengthToMask(prefixLength), mask);
}

void TestNetworkUtilsAddress::filterInvalidVpnMac_replacesEmptyOrVpnAdapterMac_data()
{
    QTest::addColumn<QString>("mac");
    QTest::addColumn<QStringList>("macs");
    QTest::addColumn<QString>("hostMac");
    // The list opens with an empty entry and the adapter's own address, so the replacement is the
    // first entry that is neither: 52:54:00:12:34:56, not the later 52:54:00:ab:cd:ef.
    const QStringList list = {QString(), QStringLiteral("02-50-f2-00-00-02"),
                              QStringLiteral("52:54:00:12:34:56"), QStringLiteral("52:54:00:ab:cd:ef")};
    QTest::newRow("empty mac") << "" << list << "52:54:00:12:34:56";
    QTest::newRow("vpn adapter mac") << "02-50-F2-00-00-02" << list << "52:54:00:12:34:56";
    // With nothing to replace it, the adapter's address is returned as given.
    QTest::newRow("vpn adapter, no other") << "02-50-F2-00-00-02" << QStringList() << "02-50-F2-00-00-02";
    // An ordinary address is kept even when the list holds others.
    QTest::newRow("ordinary mac") << "52:54:00:ab:cd:ef" << list << "52:54:00:ab:cd:ef";
}

void TestNetworkUtilsAddress::filterInvalidVpnMac_replacesEmptyOrVpnAdapterMac()
{
    QFETCH(QString, mac);
    QFETCH(QStringList, macs);
    QFETCH(QString, hostMac);
    LogCapture log;
    QCOMPARE(filterInvalidVpnMac(mac, macs), hostMac);
    // Exactly one debug line records both the input and the result.
    QCOMPARE(log.lines(), QStringList{QStringLiteral("[ filterInvalidVpnMac ] mac(IN) = \"%1\" , hostMac(OUT) = \"%2\"")
                                          .arg(mac, hostMac)});
    QCOMPARE(log.lines(QtDebugMsg), log.lines());
}

void TestNetworkUtilsAddress::matches_ignoresCaseOfNamesOnly_data()
{
    QTest::addColumn<QStringList>("values"); // mac, connection, ip, mask, gateway, dns1, dns2
    QTest::addColumn<bool>("automatic");
    QTest::addColumn<bool>("matches");
    // dns2 is empty both here and in the record, so an empty second name server must match an
    // empty one.
    const QStringList same = {QStringLiteral("52:54:00:AB:CD:EF"), QStringLiteral("Wired connection 1"),
                              QStringLiteral("192.0.2.10"), QStringLiteral("255.255.255.0"),
                              QStringLiteral("192.0.2.1"), QStringLiteral("192.0.2.53"), QString()};
    QTest::newRow("same values") << same << false << true;
    // Only the MAC and the connection name may differ in case.
    QStringList names = same;
    names[0] = names[0].toLower();
    names[1] = names[1].toUpper();
    QTest::newRow("names in other case") << names << false << true;
    QTest::newRow("other method") << same << true << false;
    // Fields 2 to 6 are ip, mask, gateway, dns1 and dns2; each row sets one of them to
    // 198.51.100.<field>, which the record doesn't hold, and must not match.
    for (int field = 2; field < same.size(); ++field) {
        QStringList other = same;
        other[field] = QStringLiteral("198.51.100.") + QString::number(field);
        QTest::addRow("other address %d", field) << other << false << false;
    }
}

void TestNetworkUtilsAddress::matches_ignoresCaseOfNamesOnly()
{
    QFETCH(QStringList, values);
    QFETCH(bool, automatic);
    QFETCH(bool, matches);
    // additions and mtu are set but never passed to matches, so the "same values" row shows that
    // they don't take part in the comparison.
    NetConfigRecord record;
    record.mac = QStringLiteral("52:54:00:AB:CD:EF");
    record.connection = QStringLiteral("Wired connection 1");
    record.automatic = false;
    record.ip = QStringLiteral("192.0.2.10");
    record.mask = QStringLiteral("255.255.255.0");
    record.gateway = QStringLiteral("192.0.2.1");
    record.dns1 = QStringLiteral("192.0.2.53");
    record.additions.insert(QStringLiteral("192.0.2.11"), QStringLiteral("255.255.255.0"));
    record.mtu = 9000;
    QCOMPARE(record.matches(values[0], values[1], automatic, values[2], values[3], values[4], values[5],
                            values[6]),
             matches);
}

void TestNetworkUtilsAddress::print_logsAddressesInOneLine()
{
    NetConfigRecord record;
    record.mac = QStringLiteral("52:54:00:AB:CD:EF");
    record.ip = QStringLiteral("192.0.2.10");
    record.mask = QStringLiteral("255.255.255.0");
    record.additions.insert(QStringLiteral("203.0.113.9"), QStringLiteral("255.255.255.192"));
    record.additions.insert(QStringLiteral("198.51.100.7"), QStringLiteral("255.255.255.128"));
    record.gateway = QStringLiteral("192.0.2.1");
    record.dns1 = QStringLiteral("192.0.2.53");
    LogCapture log;
    print(record);
    // The whole record goes out as one quoted string on one debug line, and the empty dns2 still
    // has its label.
    QCOMPARE(log.lines(),
             QStringList{QStringLiteral(
                 "[ print ] \"ip =192.0.2.10, mask =255.255.255.0, addition_ip =198.51.100.7, "
                 "addition_mask =255.255.255.128, addition_ip =203.0.113.9, addition_mask =255.255.255.192, "
                 "gateway =192.0.2.1, dns1 =192.0.2.53, dns2 =\"")});
    QCOMPARE(log.lines(QtDebugMsg), log.lines());
}

QTEST_GUILESS_MAIN(TestNetworkUtilsAddress)
#include "test_network_utils_address.moc"
