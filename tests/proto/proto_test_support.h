#pragma once

#include <google/protobuf/message.h>
#include <google/protobuf/stubs/logging.h>
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

// A row of a test table. Test names and failure output show its name only:
// protocol messages may carry passwords and tokens, so none is ever printed.
struct NamedCase {
    const char *name;
};
std::ostream &operator<<(std::ostream &os, const NamedCase &row);

struct CaseName {
    template<typename Case>
    std::string operator()(const testing::TestParamInfo<Case> &info) const
    {
        return info.param.name;
    }
};

// "08 05 1A" <-> the bytes 0x08 0x05 0x1A.
std::string fromHex(const std::string &hex);
std::string toHex(const std::string &bytes);

// A new, empty message of the generated class registered under typeName, or
// null when the generated pool does not know the type.
std::unique_ptr<google::protobuf::Message> newMessage(const std::string &typeName);

// Map entries sorted by key, so that the bytes can be compared.
std::string deterministicBytes(const google::protobuf::Message &message);

// Collects what the protocol library logs while it lives, instead of letting
// it reach stderr. One at a time.
class ProtobufLogCapture
{
public:
    struct Line {
        google::protobuf::LogLevel level;
        std::string text;
    };

    ProtobufLogCapture();
    ~ProtobufLogCapture();
    ProtobufLogCapture(const ProtobufLogCapture &) = delete;
    ProtobufLogCapture &operator=(const ProtobufLogCapture &) = delete;

    const std::vector<Line> &lines() const { return m_lines; }
    void clear() { m_lines.clear(); }

private:
    static void record(google::protobuf::LogLevel level, const char *filename, int line,
                       const std::string &message);

    static ProtobufLogCapture *s_current;
    google::protobuf::LogHandler *m_previous;
    std::vector<Line> m_lines;
};
