// Text fields must hold UTF-8: a bad one fails the parse of the whole message
// and is only logged when written; bytes fields take anything.

#include "utf8_cases.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/util/message_differencer.h>
#include <gtest/gtest.h>

#include <sstream>

namespace {

using google::protobuf::FieldDescriptor;
using google::protobuf::Message;

// A lone 0xFF byte is never valid anywhere in UTF-8, so one byte is enough to fail the check, and
// the serialized output will show it right after its length byte.
const std::string kBadText = "\xFF";

// Walks the dotted path through the message, adding list elements and map
// entries on the way, and puts the text into the last field.
bool setAlongPath(Message *message, const std::string &path, const std::string &text)
{
    // The first name is read before the loop. Each pass resolves the current name and then reads
    // the next one ahead, so running out of segments marks the field just found as the final one.
    std::istringstream names(path);
    std::string name;
    std::getline(names, name, '.');
    for (;;) {
        // Each name is looked up in the type that the previous segment led to. Reflection shows a
        // map field as a repeated message of its entry type, whose fields are key and value, which
        // is how "macIp.key" resolves.
        const FieldDescriptor *field = message->GetDescriptor()->FindFieldByName(name);
        if (!field)
            return false;
        const bool last = !std::getline(names, name, '.');
        if (last) {
            if (field->is_repeated())
                message->GetReflection()->AddString(message, field, text);
            else
                message->GetReflection()->SetString(message, field, text);
            return true;
        }
        // An intermediate repeated field, map fields included, gets one fresh element, so
        // "gateway_list.LUMO_port" creates one list entry. A singular sub-message is created on
        // demand by MutableMessage, which also makes it present.
        message = field->is_repeated() ? message->GetReflection()->AddMessage(message, field)
                                       : message->GetReflection()->MutableMessage(message, field);
    }
}

// The closing quote stops a full name from matching a longer name that begins with it, so 'a.b'
// does not count a line quoting 'a.bc'.
int linesNaming(const ProtobufLogCapture &log, const std::string &fieldName,
                const std::string &operation)
{
    int count = 0;
    for (const ProtobufLogCapture::Line &line : log.lines()) {
        if (line.level == google::protobuf::LOGLEVEL_ERROR
            && line.text.find("'" + fieldName + "'") != std::string::npos
            && line.text.find(operation) != std::string::npos)
            ++count;
    }
    return count;
}

// Serialization still writes the bad text and logs one error that names the field. Parsing those
// bytes then fails and logs one error of its own.
TEST_P(Utf8Rule, badTextIsWrittenWithALogAndRefusedOnParse)
{
    const Utf8Case &utf8Case = GetParam();
    std::unique_ptr<Message> message = newMessage(utf8Case.type);
    ASSERT_TRUE(message) << utf8Case.type;
    ASSERT_TRUE(setAlongPath(message.get(), utf8Case.path, kBadText)) << utf8Case.path;

    ProtobufLogCapture log;
    const std::string bytes = deterministicBytes(*message);
    // A one-byte string is written as length 01 followed by the byte itself, so finding 01 FF
    // shows the invalid byte went out unchanged. The hex dump is printed if it is missing.
    EXPECT_NE(bytes.find("\x01" + kBadText), std::string::npos) << toHex(bytes);
    EXPECT_EQ(linesNaming(log, utf8Case.checkAs, "serializing"), 1);
    EXPECT_EQ(log.lines().size(), 1u);

    log.clear();
    std::unique_ptr<Message> parsed = newMessage(utf8Case.type);
    // The whole parse returns false even though only one field, possibly nested, holds the bad
    // text.
    EXPECT_FALSE(parsed->ParseFromString(bytes));
    EXPECT_EQ(linesNaming(log, utf8Case.checkAs, "parsing"), 1);
    EXPECT_EQ(log.lines().size(), 1u);
}

// The logged name belongs to the type that declares the field, not to the outer type. For example,
// "error.error_msg_en" in VoidResp is logged as common.ErrorData.error_msg_en, and a map key is
// logged under the generated entry type, KeepAliveMessage.MacIpEntry.key.
INSTANTIATE_TEST_SUITE_P(
        CommonSchema, Utf8Rule,
        testing::Values(
                Utf8Case { "errorText", "common.ErrorData", "error_msg_zh",
                           "common.ErrorData.error_msg_zh" },
                Utf8Case { "errorTextInResponse", "common_message.VoidResp", "error.error_msg_en",
                           "common.ErrorData.error_msg_en" },
                Utf8Case { "watermarkText", "common.WatermarkPolicy", "user_name",
                           "common.WatermarkPolicy.user_name" },
                Utf8Case { "blockingCallText", "common.BlockingCallResp", "respClazz",
                           "common.BlockingCallResp.respClazz" },
                Utf8Case { "keepAliveKey", "common.KeepAliveMessage", "macIp.key",
                           "common.KeepAliveMessage.MacIpEntry.key" },
                Utf8Case { "keepAliveValue", "common.KeepAliveMessage", "macIp.value",
                           "common.KeepAliveMessage.MacIpEntry.value" },
                Utf8Case { "gatewayPort", "common.queryGatewayInfoResp", "gateway_list.LUMO_port",
                           "common.GatewayInfo.LUMO_port" },
                Utf8Case { "listElement", "common_message.JoinComputerGroupResp", "grouplist",
                           "common_message.JoinComputerGroupResp.grouplist" },
                Utf8Case { "usbEntryTwoLevelsDown", "common_message.AuthStrategyResp",
                           "usbInfo.usbWriteOrBlackList.vid",
                           "common_message.UsbWriteOrBlackListInfo.vid" },
                Utf8Case { "tupleTwoLevelsDown", "common_message.ResourceData",
                           "netResourceData.tuple.sourceIp", "common_message.Tuple.sourceIp" },
                Utf8Case { "domainMapKey", "common_message.AuthStrategyReq", "domainMacIp.key",
                           "common_message.AuthStrategyReq.DomainMacIpEntry.key" },
                Utf8Case { "terminalMapValue", "common_message.AuthStrategyReq",
                           "terminalMacIp.value",
                           "common_message.AuthStrategyReq.TerminalMacIpEntry.value" },
                Utf8Case { "netStrategyMapKey", "common_message.NetStrategyReq", "macIp.key",
                           "common_message.NetStrategyReq.MacIpEntry.key" },
                Utf8Case { "netStrategyInList", "common_message.NetStrategyResp", "net.ipArea",
                           "common_message.NetStrategyInfo.ipArea" }),
        CaseName());

TEST_P(BytesFields, takeAnyBytesWithoutALog)
{
    const Utf8Case &utf8Case = GetParam();
    std::unique_ptr<Message> message = newMessage(utf8Case.type);
    ASSERT_TRUE(message) << utf8Case.type;
    // The explicit length 4 is needed because the value holds a zero byte. Built from the literal
    // alone, the string would end before that zero byte.
    ASSERT_TRUE(setAlongPath(message.get(), utf8Case.path, std::string("\xFF\xFE\x00\xC0", 4)));

    ProtobufLogCapture log;
    std::unique_ptr<Message> parsed = newMessage(utf8Case.type);
    EXPECT_TRUE(parsed->ParseFromString(deterministicBytes(*message)));
    EXPECT_TRUE(google::protobuf::util::MessageDifferencer::Equals(*message, *parsed));
    EXPECT_TRUE(log.lines().empty());
}

INSTANTIATE_TEST_SUITE_P(
        CommonSchema, BytesFields,
        testing::Values(Utf8Case { "frameContent", "common.StreamMessage", "content", "" },
                        Utf8Case { "relayedRequest", "common.BlockingCallReq", "originalMessage",
                                   "" },
                        Utf8Case { "relayedResponse", "common.BlockingCallResp", "content", "" }),
        CaseName());

} // namespace
