// The wire form of the common schema's messages: exact bytes written, and
// what parsing keeps, replaces, merges or refuses.

#include "wire_cases.h"

#include <google/protobuf/text_format.h>
#include <google/protobuf/util/message_differencer.h>
#include <gtest/gtest.h>

namespace {

// Each row is checked both ways. Fields given in protobuf text format must serialize to exactly
// the listed hex, and those bytes must parse back into an equal message that serializes to the
// same hex again.
TEST_P(ByteExamples, serialisesToTheBytesAndParsesBack)
{
    // A row holds a case name, a full message type name, the fields in text format and the
    // expected bytes in hex.
    const ByteExample &example = GetParam();
    std::unique_ptr<google::protobuf::Message> built = newMessage(example.type);
    // The type name is printed if no message could be made, so a misspelt row is easy to find.
    ASSERT_TRUE(built) << example.type;
    // Octal escapes such as '\\377' put raw bytes into string and bytes fields, and those bytes
    // then appear verbatim in the expected hex. An empty fields string leaves every field at its
    // default, so the "Default" rows expect no bytes at all.
    ASSERT_TRUE(google::protobuf::TextFormat::ParseFromString(example.fields, built.get()));

    // Exact bytes pin the order of the output. Fields come out in field-number order whatever
    // their order in the text, so in authReqMapsFirst userId, written first in the text, comes
    // last as 30 01. Map entries come out sorted by key as unsigned bytes, so in
    // authReqSortedByUnsignedBytes the key C3 A9 follows 'ab', which follows 'a'. Hex is compared
    // as text, so expected strings must use uppercase pairs separated by single spaces.
    EXPECT_EQ(toHex(deterministicBytes(*built)), example.bytes);
    // ByteSizeLong computes the size apart from writing, so this catches a size that disagrees
    // with the bytes actually written. One kMinusOne serves every negative row, including the wide
    // desktopPoolId, so -1 takes the same bytes whatever the field's width.
    EXPECT_EQ(built->ByteSizeLong(), fromHex(example.bytes).size());

    std::unique_ptr<google::protobuf::Message> parsed = newMessage(example.type);
    // Parsing into a fresh message keeps anything in built out of the comparison.
    ASSERT_TRUE(parsed->ParseFromString(fromHex(example.bytes)));
    // MessageDifferencer compares field by field. A value read into a different field, or kept
    // only as an unknown field, fails here.
    EXPECT_TRUE(google::protobuf::util::MessageDifferencer::Equals(*built, *parsed));
    // Writing the parsed copy again must give the same hex. This shows the round trip neither adds
    // nor reorders bytes.
    EXPECT_EQ(toHex(deterministicBytes(*parsed)), example.bytes);
}

// A tag is the field number shifted left three bits, or'ed with the wire type. So "08 05" is field
// 1 varint 5, and "12 03 ..." is field 2 with three bytes. Zero, empty and false are not written,
// but a set sub-message is, even empty, as "0A 00". Tags of fields above 15 take two bytes: field
// 16 varint is 128, written 80 01. Varints carry seven bits per byte, low group first: 443 gives
// 3B plus the continuation bit, BB, then 443>>7 = 3, so "BB 03". Likewise 2^40 gives five 80 bytes
// then 20.
INSTANTIATE_TEST_SUITE_P(
        CommonSchema, ByteExamples,
        testing::Values(
                ByteExample { "errorDefault", "common.ErrorData", "", "" },
                ByteExample { "errorCodeAndEnglishText", "common.ErrorData",
                              "error_code: 5 error_msg_en: 'abc'", "08 05 1A 03 61 62 63" },
                ByteExample { "errorCodeNegative", "common.ErrorData", "error_code: -1",
                              "08 " + kMinusOne },
                ByteExample { "errorChineseText", "common.ErrorData",
                              "error_msg_zh: '\\344\\270\\255'", "12 03 E4 B8 AD" },
                ByteExample { "watermarkEnable", "common.WatermarkPolicy", "enable: 1", "08 01" },
                ByteExample { "watermarkTwoByteTag16", "common.WatermarkPolicy",
                              "show_system_name: 1", "80 01 01" },
                ByteExample { "watermarkTwoByteTag17", "common.WatermarkPolicy",
                              "show_position: 1", "88 01 01" },
                ByteExample { "frame", "common.StreamMessage",
                              "messageId: 64 content: '\\001\\002\\003'", "08 40 12 03 01 02 03" },
                ByteExample { "frameDefault", "common.StreamMessage", "messageId: 0 content: ''",
                              "" },
                ByteExample { "keepAliveOneEntry", "common.KeepAliveMessage",
                              "macIp { key: 'a' value: 'b' }", "0A 06 0A 01 61 12 01 62" },
                ByteExample { "keepAliveEmptyKeyAndValue", "common.KeepAliveMessage",
                              "macIp { key: '' value: '' }", "0A 04 0A 00 12 00" },
                ByteExample { "blockingCallResp", "common.BlockingCallResp",
                              "uuid: 'u' status: 2 errorMsg: 'e' respClazz: 'r' content: '\\377'",
                              "0A 01 75 10 02 1A 01 65 22 01 72 2A 01 FF" },
                ByteExample { "useGatewayDefault", "common.isUseGatewayResp", "", "" },
                ByteExample { "useGateway", "common.isUseGatewayResp", "useGateway: 1", "10 01" },
                ByteExample { "useGatewayWithError", "common.isUseGatewayResp",
                              "error { error_code: 5 } useGateway: 1", "0A 02 08 05 10 01" },
                ByteExample { "useGatewayEmptyErrorSet", "common.isUseGatewayResp", "error {}",
                              "0A 00" },
                ByteExample { "useGatewayNegative", "common.isUseGatewayResp", "useGateway: -1",
                              "10 " + kMinusOne },
                ByteExample { "gatewayList", "common.queryGatewayInfoResp",
                              "gateway_list { name: 'a' RDP_port: 'b' }",
                              "12 06 0A 01 61 3A 01 62" },
                ByteExample { "gatewayListTwoEmpty", "common.queryGatewayInfoResp",
                              "gateway_list {} gateway_list {}", "12 00 12 00" },
                ByteExample { "gatewayLumoPort", "common.GatewayInfo", "LUMO_port: 'x'",
                              "32 01 78" },
                ByteExample { "usbPolicyTwoFlags", "common_message.IdvUSBPolicy",
                              "storeDevEnable: 1 vendorSpecificDevEnable: 1", "08 01 48 01" },
                ByteExample { "usbPolicyAllFlags", "common_message.IdvUSBPolicy",
                              "storeDevEnable: 1 cameraDevEnable: 1 scannerDevEnable: 1 "
                              "printerDevEnable: 1 otherDevEnable: 1 communicationsDevEnable: 1 "
                              "bridgeClassDevEnable: 1 wirelessControllerDevEnable: 1 "
                              "vendorSpecificDevEnable: 1",
                              "08 01 10 01 18 01 20 01 28 01 30 01 38 01 40 01 48 01" },
                ByteExample { "usbInfo", "common_message.UsbInfoResp",
                              "usbWriteOrBlackList { vid: 'a' enable: 1 } idvRedirectStorage: 1 "
                              "error { error_code: 5 } idvRedirectVendorSpecific: 1",
                              "0A 05 12 01 61 38 01 10 01 3A 02 08 05 60 01" },
                ByteExample { "usbInfoSmartCard", "common_message.UsbInfoResp",
                              "idvRedirectSmartCard: 1", "30 01" },
                ByteExample { "usbInfoOther", "common_message.UsbInfoResp", "idvRedirectOther: 1",
                              "40 01" },
                ByteExample { "usbInfoTwoEmptyEntries", "common_message.UsbInfoResp",
                              "usbWriteOrBlackList {} usbWriteOrBlackList {}", "0A 00 0A 00" },
                ByteExample { "usbInfoEmptyErrorSet", "common_message.UsbInfoResp", "error {}",
                              "3A 00" },
                ByteExample { "usbEntry", "common_message.UsbWriteOrBlackListInfo",
                              "deviceName: 'x' redirection: 1", "0A 01 78 40 01" },
                ByteExample { "usbEntryEnableNegative", "common_message.UsbWriteOrBlackListInfo",
                              "enable: -1", "38 " + kMinusOne },
                ByteExample { "processResp", "common_message.ProcessInformationResp",
                              "mac: 'm' processInformation { pid: '1' }",
                              "1A 01 6D 22 03 12 01 31" },
                ByteExample { "processReqNumbering", "common_message.ProcessInformationReq",
                              "deviceId: 'd' requestUuid: 'r'", "0A 01 64 12 01 72" },
                ByteExample { "processRespNumbering", "common_message.ProcessInformationResp",
                              "deviceId: 'd' requestUuid: 'r'", "0A 01 72 12 01 64" },
                ByteExample { "processEntry", "common_message.ProcessInformation",
                              "userName: 'a' pid: 'b' processName: 'c' cpuRatio: 'd' "
                              "memoryRatio: 'e' memoryUseCapability: 'f'",
                              "0A 01 61 12 01 62 1A 01 63 22 01 64 2A 01 65 32 01 66" },
                ByteExample { "processRespTwoEmptyEntries", "common_message.ProcessInformationResp",
                              "processInformation {} processInformation {}", "22 00 22 00" },
                ByteExample { "voidRespDefault", "common_message.VoidResp", "", "" },
                ByteExample { "voidRespEmptyErrorSet", "common_message.VoidResp", "error {}",
                              "0A 00" },
                ByteExample { "voidRespErrorCode", "common_message.VoidResp",
                              "error { error_code: 5 }", "0A 02 08 05" },
                ByteExample { "terminalTypeResp", "common_message.TerminalTypeResp",
                              "computerType: 2 name: 'x' dataDiskSize: 'a' dataDiskSize: '' "
                              "isDataDiskModified: 1",
                              "08 02 12 01 78 1A 01 61 1A 00 28 01" },
                ByteExample { "controllerPort", "common_message.AgentUseControllerIpResp",
                              "port: 443", "10 BB 03" },
                ByteExample { "groupListEmptyElement", "common_message.JoinComputerGroupResp",
                              "grouplist: ''", "0A 00" },
                ByteExample { "vgpuReserved4", "common_message.VgpuParaInfo", "reserved4: 1",
                              "80 01 01" },
                ByteExample { "vgpuCodeType", "common_message.VgpuParaInfo", "codeType: 3",
                              "98 01 03" },
                ByteExample { "vgpuVmUuid", "common_message.VgpuParaInfo", "vmUuid: 'u'",
                              "8A 01 01 75" },
                ByteExample { "vgpuPoolIdBeyond32Bits", "common_message.VgpuParaInfo",
                              "desktopPoolId: 1099511627776", "90 01 80 80 80 80 80 20" },
                ByteExample { "vgpuPoolIdNegative", "common_message.VgpuParaInfo",
                              "desktopPoolId: -1", "90 01 " + kMinusOne },
                ByteExample { "vmVgpuResp", "common_message.VmVgpuResp",
                              "isVgpuAvailable: true requestUuid: 'r'", "08 01 12 01 72" },
                ByteExample { "vmVgpuRespDefault", "common_message.VmVgpuResp",
                              "isVgpuAvailable: false", "" },
                ByteExample { "videoRedirectUrls", "common_message.VideoRedirectWebInfo",
                              "enable: 1 urls: 'a' urls: ''", "08 01 12 01 61 12 00" },
                ByteExample { "voiEmptyUsbPolicySet", "common_message.VoiConfigInfo",
                              "usbPolicy {}", "2A 00" },
                ByteExample { "voiYunEnable", "common_message.VoiConfigInfo", "yunEnable: 1",
                              "38 01" },
                ByteExample { "resourceDataDefault", "common_message.ResourceData", "", "" },
                ByteExample { "resourceDataEmptyDisk", "common_message.ResourceData",
                              "diskResourceData {}", "52 00" },
                ByteExample { "resourceDataDiskName", "common_message.ResourceData",
                              "diskResourceData { diskName: 'sda' }", "52 05 0A 03 73 64 61" },
                ByteExample { "resourceDataTuple", "common_message.ResourceData",
                              "netResourceData { tuple { delay: 5 } }", "5A 04 22 02 10 05" },
                ByteExample { "resourceDataCpuNegative", "common_message.ResourceData", "cpu: -1",
                              "20 " + kMinusOne },
                ByteExample { "resourceParams", "common_message.ResourceParams",
                              "reportEnable: 1 interval: 60", "08 01 10 3C" },
                ByteExample { "remoteReqIsGateway", "common_message.RemoteProtocolInfoReq",
                              "isGateway: true", "18 01" },
                ByteExample { "webRemoteReq", "common_message.WebRemoteProtocolInfoReq",
                              "desktoppoolId: 1099511627776 isInDesktoppool: true",
                              "10 80 80 80 80 80 20 20 01" },
                ByteExample { "authReqSortedMap", "common_message.AuthStrategyReq",
                              "terminalMacIp { key: 'b' value: '2' } "
                              "terminalMacIp { key: 'a' value: '1' }",
                              "0A 06 0A 01 61 12 01 31 0A 06 0A 01 62 12 01 32" },
                ByteExample { "authReqSortedByUnsignedBytes", "common_message.AuthStrategyReq",
                              "domainMacIp { key: '\\303\\251' value: '' } "
                              "domainMacIp { key: 'ab' value: '' } "
                              "domainMacIp { key: 'a' value: '' }",
                              "12 05 0A 01 61 12 00 12 06 0A 02 61 62 12 00 "
                              "12 06 0A 02 C3 A9 12 00" },
                ByteExample { "authReqEmptyDomainEntry", "common_message.AuthStrategyReq",
                              "domainMacIp { key: '' value: '' }", "12 04 0A 00 12 00" },
                ByteExample { "authReqMapsFirst", "common_message.AuthStrategyReq",
                              "userId: 1 domainMacIp { key: 'd' value: '' } loginName: 'n' "
                              "terminalMacIp { key: 't' value: '' }",
                              "0A 05 0A 01 74 12 00 12 05 0A 01 64 12 00 1A 01 6E 30 01" },
                ByteExample { "authRespEmptyUsbInfoSet", "common_message.AuthStrategyResp",
                              "usbInfo {}", "0A 00" },
                ByteExample { "authRespEmptyWatermarkSet", "common_message.AuthStrategyResp",
                              "watermarkpolicy {}", "12 00" },
                ByteExample { "authRespTwoEmptyNet", "common_message.AuthStrategyResp",
                              "net {} net {}", "1A 00 1A 00" },
                ByteExample { "netStrategyStartPort", "common_message.NetStrategyInfo",
                              "startPort: 80", "20 50" },
                ByteExample { "netStrategyRespAvailable", "common_message.NetStrategyResp",
                              "isAvaliable: true", "10 01" },
                ByteExample { "netStrategyRespTwoEmptyNet", "common_message.NetStrategyResp",
                              "net {} net {}", "0A 00 0A 00" },
                ByteExample { "netStrategyReqSortedMap", "common_message.NetStrategyReq",
                              "macIp { key: 'b' value: '2' } macIp { key: 'a' value: '1' }",
                              "0A 06 0A 01 61 12 01 31 0A 06 0A 01 62 12 01 32" }),
        CaseName());

// Each row gives input hex and, in again, the hex expected when the parsed message is written
// back, or nullopt when the input must be refused.
TEST_P(ParseCases, parsesAndWritesAgain)
{
    const ParseCase &parseCase = GetParam();
    std::unique_ptr<google::protobuf::Message> message = newMessage(parseCase.type);
    // The type name is printed when the row names a type that cannot be made.
    ASSERT_TRUE(message) << parseCase.type;

    // The input is parsed into a fresh message, so nothing but the given bytes decides what is
    // kept.
    const bool parsed = message->ParseFromString(fromHex(parseCase.input));
    // Success must match whether again is set. A refused good input, or an accepted malformed one,
    // stops the row here, before again is dereferenced below.
    ASSERT_EQ(parsed, parseCase.again.has_value());
    if (parsed) {
        // Writing the message back shows what parsing kept. Unknown fields are written after known
        // ones, a repeated scalar keeps its last value, and elements of one list that arrived
        // apart are written together.
        EXPECT_EQ(toHex(deterministicBytes(*message)), *parseCase.again);
    }
}

// A known number read with the wrong wire type is kept as an unknown field: 0D is field 1 fixed32,
// while error_code, which takes varint 08, stays untouched. The varint 81 80 80 80 10 is 1 + 2^32,
// so int32 keeps 1. The bool field reads 80 80 80 80 10 as true even though the low 32 bits are
// zero. A map entry missing its key or value gets an empty one written back, and an extra field
// inside an entry is dropped. Refused inputs include 1A 05 61 (five bytes claimed, one present),
// 08 80 (a continuation bit with no next byte) and 0C (field 1 end-group with no group open).
INSTANTIATE_TEST_SUITE_P(
        CommonSchema, ParseCases,
        testing::Values(
                ParseCase { "nothing", "common.ErrorData", "", "" },
                ParseCase { "unknownFieldGoesBehindKnownOnes", "common_message.TerminalTypeReq",
                            "1A 01 78 12 01 64 08 01", "08 01 12 01 64 1A 01 78" },
                ParseCase { "unknownTwoByteTagKept", "common_message.ResourceData",
                            "82 01 01 61 0A 01 75", "0A 01 75 82 01 01 61" },
                ParseCase { "messageWithoutFieldsKeepsEverything", "common.isUseGatewayReq",
                            "08 07", "08 07" },
                ParseCase { "wrongWireTypeKeptAndFieldUntouched", "common.ErrorData",
                            "0D 01 00 00 00 08 05", "08 05 0D 01 00 00 00" },
                ParseCase { "wrongWireTypeOnMapNumberKept", "common_message.AuthStrategyReq",
                            "08 05 30 07", "30 07 08 05" },
                ParseCase { "wrongWireTypeOnBoolNumberKept", "common_message.VmVgpuResp",
                            "0A 01 72", "0A 01 72" },
                ParseCase { "laterNumberWins", "common.ErrorData", "08 01 08 02", "08 02" },
                ParseCase { "laterStringWins", "common.ErrorData", "1A 01 61 1A 01 62",
                            "1A 01 62" },
                ParseCase { "int32KeepsLow32Bits", "common.ErrorData", "08 81 80 80 80 10",
                            "08 01" },
                ParseCase { "subMessageOccurrencesMerge", "common_message.VoidResp",
                            "0A 02 08 05 0A 03 1A 01 61", "0A 05 08 05 1A 01 61" },
                ParseCase { "listElementsApartAreWrittenTogether", "common_message.ResourceData",
                            "52 00 6A 01 74 52 00", "52 00 52 00 6A 01 74" },
                ParseCase { "boolTwoReadsAsTrue", "common_message.NetStrategyResp", "10 02",
                            "10 01" },
                ParseCase { "boolWideVarintReadsAsTrue", "common_message.RemoteProtocolInfoReq",
                            "18 80 80 80 80 10", "18 01" },
                ParseCase { "mapRepeatedKeyLaterWins", "common.KeepAliveMessage",
                            "0A 06 0A 01 61 12 01 31 0A 06 0A 01 61 12 01 32",
                            "0A 06 0A 01 61 12 01 32" },
                ParseCase { "mapEntryWithoutKey", "common.KeepAliveMessage", "0A 03 12 01 31",
                            "0A 05 0A 00 12 01 31" },
                ParseCase { "mapEntryWithoutValue", "common_message.NetStrategyReq",
                            "0A 03 0A 01 61", "0A 05 0A 01 61 12 00" },
                ParseCase { "mapEntryValueBeforeKey", "common_message.AuthStrategyReq",
                            "12 06 12 01 31 0A 01 61", "12 06 0A 01 61 12 01 31" },
                ParseCase { "mapEntryKeyTwiceLaterWins", "common.KeepAliveMessage",
                            "0A 06 0A 01 61 0A 01 62", "0A 05 0A 01 62 12 00" },
                ParseCase { "mapEntryExtraFieldDropped", "common_message.AuthStrategyReq",
                            "0A 08 0A 01 61 12 01 31 18 05", "0A 06 0A 01 61 12 01 31" },
                ParseCase { "truncatedLength", "common.ErrorData", "1A 05 61", std::nullopt },
                ParseCase { "truncatedVarint", "common.ErrorData", "08 80", std::nullopt },
                ParseCase { "endGroupWithoutGroup", "common.ErrorData", "0C", std::nullopt },
                ParseCase { "nestedRecordMalformed", "common_message.VoidResp", "0A 02 08 80",
                            std::nullopt },
                ParseCase { "mapEntryLengthBeyondInput", "common.KeepAliveMessage",
                            "0A 09 0A 01 61", std::nullopt }),
        CaseName());

} // namespace
