/*
 * Helpers shared by the protocol tests: hex text and raw bytes convert both ways, a message of a
 * generated type is made from its full name, messages serialise with map entries in a fixed order,
 * and a scoped object diverts the protocol library's log into memory. The log capture keeps one
 * static pointer to the live instance, which the static handler reads. Construction installs the
 * handler and destruction restores the one it replaced, so captures must not overlap.
 */
#include "proto_test_support.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/io/zero_copy_stream_impl_lite.h>

#include <cstdio>
#include <cstdlib>

std::ostream &operator<<(std::ostream &os, const NamedCase &row)
{
    return os << row.name;
}

std::string fromHex(const std::string &hex)
{
    std::string bytes;
    std::string digits;
    // Spaces are skipped anywhere, even inside a pair, so "0 81A" yields the bytes 0x08 0x1A.
    for (char c : hex) {
        if (c == ' ')
            continue;
        digits += c;
        if (digits.size() == 2) {
            bytes += static_cast<char>(std::strtoul(digits.c_str(), nullptr, 16));
            digits.clear();
        }
    }
    if (!digits.empty())
        std::abort(); // an odd number of digits is a typo in a test table
    return bytes;
}

std::string toHex(const std::string &bytes)
{
    std::string hex;
    char digits[4];
    for (unsigned char c : bytes) {
        // The first byte gets no leading space, so 0x08 0x05 becomes "08 05" with no trailing
        // blank; four chars hold a space, two digits and the terminator.
        std::snprintf(digits, sizeof digits, hex.empty() ? "%02X" : " %02X", c);
        hex += digits;
    }
    return hex;
}

std::unique_ptr<google::protobuf::Message> newMessage(const std::string &typeName)
{
    const google::protobuf::Descriptor *descriptor =
            google::protobuf::DescriptorPool::generated_pool()->FindMessageTypeByName(typeName);
    if (!descriptor)
        return nullptr;
    const google::protobuf::Message *prototype =
            google::protobuf::MessageFactory::generated_factory()->GetPrototype(descriptor);
    if (!prototype)
        return nullptr;
    return std::unique_ptr<google::protobuf::Message>(prototype->New());
}

std::string deterministicBytes(const google::protobuf::Message &message)
{
    std::string bytes;
    {
        // The inner scope destroys the coded stream before the string is returned, which flushes
        // its buffered bytes into `bytes`.
        google::protobuf::io::StringOutputStream stream(&bytes);
        google::protobuf::io::CodedOutputStream out(&stream);
        out.SetSerializationDeterministic(true);
        message.SerializeToCodedStream(&out);
    }
    return bytes;
}

ProtobufLogCapture *ProtobufLogCapture::s_current = nullptr;

ProtobufLogCapture::ProtobufLogCapture()
{
    s_current = this;
    m_previous = google::protobuf::SetLogHandler(&ProtobufLogCapture::record);
}

ProtobufLogCapture::~ProtobufLogCapture()
{
    google::protobuf::SetLogHandler(m_previous);
    s_current = nullptr;
}

void ProtobufLogCapture::record(google::protobuf::LogLevel level, const char *, int,
                                const std::string &message)
{
    // A line logged while no capture is live finds s_current null and is dropped.
    if (s_current)
        s_current->m_lines.push_back({ level, message });
}
