#pragma once

// The rows of the wire tables in test_proto_wire.cpp. Each schema group keeps
// its rows in a source file of its own that instantiates these suites.

#include "proto_test_support.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

// The varint of -1 in an int32 or int64 field.
inline const std::string kMinusOne = "FF FF FF FF FF FF FF FF FF 01";

struct ByteExample : NamedCase {
    const char *type;
    const char *fields; // text format
    std::string bytes;  // hex
};

class ByteExamples : public testing::TestWithParam<ByteExample>
{
};

struct ParseCase : NamedCase {
    const char *type;
    std::string input;                // hex
    std::optional<std::string> again; // hex written after parsing; none: the parse fails
};

class ParseCases : public testing::TestWithParam<ParseCase>
{
};
