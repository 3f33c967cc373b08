#pragma once

// The rows of the UTF-8 tables in test_proto_utf8.cpp. Each schema group keeps
// its rows in a source file of its own that instantiates these suites.

#include "proto_test_support.h"

#include <gtest/gtest.h>

struct Utf8Case : NamedCase {
    const char *type;
    const char *path;    // field names from the message down to the text, dotted
    const char *checkAs; // the name in the log; empty for a bytes field
};

class Utf8Rule : public testing::TestWithParam<Utf8Case>
{
};

class BytesFields : public testing::TestWithParam<Utf8Case>
{
};
