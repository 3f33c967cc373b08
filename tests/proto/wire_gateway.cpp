// The wire form of the access gateway's messages, and what the gateway's
// client records make of the client-core records of the same name.

#include "wire_cases.h"

namespace {

// A key byte is field number × 8 plus wire type. So 0x70 is field 14 as a varint (computer_type),
// 0x6A is field 13 length-delimited (protocol_type), 0x40 is field 8 (vm_id) and 0x22 is field 4
// (the login response's error). A record that is set but empty is still written as a key and a
// zero length, as in "0A 00", while an unset one writes nothing. Fields are written in
// field-number order whatever the text order: loginReqBothRecords names client_extend_info first,
// yet field 1 (client_base_info) comes before field 2.
INSTANTIATE_TEST_SUITE_P(
        GatewaySchema, ByteExamples,
        testing::Values(
                ByteExample { "loginReqWithoutRecords", "gateway.LoginGatewayReq", "", "" },
                ByteExample { "loginReqEmptyBaseInfoSet", "gateway.LoginGatewayReq",
                              "client_base_info {}", "0A 00" },
                ByteExample { "loginReqBothRecords", "gateway.LoginGatewayReq",
                              "client_extend_info { os_type: 'o' } client_base_info { name: 'n' }",
                              "0A 03 0A 01 6E 12 03 2A 01 6F" },
                ByteExample { "authenticateReqWithoutRecords", "gateway.AuthenticateReq", "", "" },
                ByteExample { "authenticateReqEmptyExtendInfoSet", "gateway.AuthenticateReq",
                              "client_extend_info {}", "12 00" },
                ByteExample { "checkReq", "gateway.CheckAuthStatusReq",
                              "ip: '1' mac: 'm' client_type: 't'", "0A 01 31 12 01 6D 1A 01 74" },
                ByteExample { "checkRespZeroStatus", "gateway.CheckAuthStatusResp",
                              "auth_status: 0", "" },
                ByteExample { "checkRespNegativeStatus", "gateway.CheckAuthStatusResp",
                              "auth_status: -1", "08 " + kMinusOne },
                ByteExample { "checkRespErrorOnly", "gateway.CheckAuthStatusResp",
                              "error { error_code: 5 }", "1A 02 08 05" },
                ByteExample { "checkRespEmptyErrorSet", "gateway.CheckAuthStatusResp", "error {}",
                              "1A 00" },
                ByteExample { "loginRespZeroDueDate", "gateway.LoginGatewayResp",
                              "token_due_date: 0", "" },
                ByteExample { "loginRespDueDateBeyond32Bits", "gateway.LoginGatewayResp",
                              "token_due_date: 1099511627776", "18 80 80 80 80 80 20" },
                ByteExample { "loginRespToken", "gateway.LoginGatewayResp",
                              "domain: 'd' gw_access_token: 'k'", "0A 01 64 12 01 6B" },
                ByteExample { "loginRespErrorOnly", "gateway.LoginGatewayResp",
                              "error { error_code: 5 }", "22 02 08 05" },
                ByteExample { "authenticateRespStatus", "gateway.AuthenticateResp",
                              "status: '0'", "0A 01 30" },
                ByteExample { "authenticateRespErrorOnly", "gateway.AuthenticateResp",
                              "error { error_code: 5 }", "12 02 08 05" },
                ByteExample { "baseInfoZeroNumbers", "gateway.ClientBaseInfo",
                              "vm_id: 0 computer_type: 0", "" },
                ByteExample { "baseInfoNegativeComputerType", "gateway.ClientBaseInfo",
                              "computer_type: -1", "70 " + kMinusOne },
                ByteExample { "baseInfoVmIdBeyond32Bits", "gateway.ClientBaseInfo",
                              "vm_id: 1099511627776", "40 80 80 80 80 80 20" },
                ByteExample { "baseInfoFirstAndLastText", "gateway.ClientBaseInfo",
                              "protocol_type: 'p' name: 'n'", "0A 01 6E 6A 01 70" },
                ByteExample { "extendInfoDeviceType", "gateway.ClientExtendInfo",
                              "device_type: 'x'", "3A 01 78" }),
        CaseName());

// Known fields are written first in number order, and unknown ones follow in the order they were
// read. Thus "0A 01 61 70 02" moves ahead of fields 15, 16 and 20, whose keys "80 01" and "A2 01"
// are two-byte varints, 128 and 162. An unknown field inside a nested record stays in that record.
// Two occurrences of a record merge into one: name 'a' plus vm_id 7 gives length 5. For a scalar,
// the later value wins. The failing case declares an extend record of 2 bytes whose field 7 claims
// 5 bytes, so the nested parse fails and the whole request with it.
INSTANTIATE_TEST_SUITE_P(
        GatewaySchema, ParseCases,
        testing::Values(
                // A client-core identity record: name, computer_type, then
                // vmUuid, isOpenldap and encryptPassword, which this one lacks.
                ParseCase { "baseInfoKeepsClientCoreFields", "gateway.ClientBaseInfo",
                            "7A 01 75 0A 01 61 70 02 80 01 01 A2 01 01 FF",
                            "0A 01 61 70 02 7A 01 75 80 01 01 A2 01 01 FF" },
                // A client-core environment record: computer_type is a number
                // where this one has the text device_type.
                ParseCase { "extendInfoKeepsComputerTypeNumber", "gateway.ClientExtendInfo",
                            "38 02 0A 02 7A 68 40 05 50 01", "0A 02 7A 68 38 02 40 05 50 01" },
                ParseCase { "unknownInsideRecordStaysThere", "gateway.AuthenticateReq",
                            "0A 03 7A 01 75 12 00", "0A 03 7A 01 75 12 00" },
                ParseCase { "recordOccurrencesMerge", "gateway.LoginGatewayReq",
                            "0A 03 0A 01 61 0A 02 40 07", "0A 05 0A 01 61 40 07" },
                ParseCase { "laterTokenWins", "gateway.LoginGatewayResp", "12 01 61 12 01 62",
                            "12 01 62" },
                ParseCase { "statusAsNumberKept", "gateway.AuthenticateResp", "08 01", "08 01" },
                ParseCase { "recordMalformedFailsRequest", "gateway.LoginGatewayReq",
                            "12 02 3A 05", std::nullopt }),
        CaseName());

} // namespace
