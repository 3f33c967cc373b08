// The wire form of the client stream's two payload messages.

#include "wire_cases.h"

namespace {

// A zero value writes no bytes, as proto3 leaves scalars at their default off the wire.
// 1099511627776 is 2^40: five 0x80 bytes carry 35 zero bits, then 0x20 (2^5) sets bit 40. Key 0x08
// is field 1 as a varint.
INSTANTIATE_TEST_SUITE_P(
        ClientStreamSchema, ByteExamples,
        testing::Values(ByteExample { "vmIdZero", "client.ClientMsg", "vmID: 0", "" },
                        ByteExample { "vmIdOne", "client.ClientMsg", "vmID: 1", "08 01" },
                        ByteExample { "vmIdBeyond32Bits", "client.ClientMsg",
                                      "vmID: 1099511627776", "08 80 80 80 80 80 20" },
                        ByteExample { "logoffZero", "client.ClientLogoffMsg", "result: 0", "" },
                        ByteExample { "logoffNegative", "client.ClientLogoffMsg", "result: -1",
                                      "08 " + kMinusOne }),
        CaseName());

// "0A 01 61" is field 1 sent length-delimited, which does not match the varint vmID. It is kept as
// an unknown field and written after the known "08 05". The logoff input is the varint 2^32 + 1,
// and the int32 result keeps only its low 32 bits, which is 1.
INSTANTIATE_TEST_SUITE_P(
        ClientStreamSchema, ParseCases,
        testing::Values(ParseCase { "vmIdAsTextKept", "client.ClientMsg", "0A 01 61 08 05",
                                    "08 05 0A 01 61" },
                        ParseCase { "logoffKeepsLow32Bits", "client.ClientLogoffMsg",
                                    "08 81 80 80 80 10", "08 01" }),
        CaseName());

} // namespace
