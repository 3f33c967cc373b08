/*
 * Looks up the WhoAreYou reply type by name in the generated descriptor pool, checks that every
 * field read later exists with the expected singular type, and returns its prototype.
 * readWhoAreYouReply then makes a fresh message from that prototype, parses the gRPC byte buffer
 * into it, and reads the name and the nested error fields by reflection. Its field lookups go
 * unchecked, so they rely on a type that passed whoAreYouReplyType's check.
 */
#include "who_are_you_reply.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>
#include <grpcpp/support/byte_buffer.h>
#include <grpcpp/support/proto_buffer_reader.h>

#include <memory>

using google::protobuf::Descriptor;
using google::protobuf::FieldDescriptor;

namespace {

const char replyTypeName[] = "client.WhoAreYouReply";

// Reflection stops the program on a field read as the wrong type.
bool hasField(const Descriptor *type, const char *name, FieldDescriptor::CppType cppType)
{
    const FieldDescriptor *field = type->FindFieldByName(name);
    // A repeated field, or one of another C++ type, fails even when the name matches.
    return field && !field->is_repeated() && field->cpp_type() == cppType;
}

QString stringField(const google::protobuf::Message &message, const char *name)
{
    const FieldDescriptor *field = message.GetDescriptor()->FindFieldByName(name);
    return QString::fromStdString(message.GetReflection()->GetString(message, field));
}

} // namespace

const google::protobuf::Message *whoAreYouReplyType()
{
    const Descriptor *reply =
            google::protobuf::DescriptorPool::generated_pool()->FindMessageTypeByName(
                    replyTypeName);
    if (!reply || !hasField(reply, "name", FieldDescriptor::CPPTYPE_STRING)
        || !hasField(reply, "error", FieldDescriptor::CPPTYPE_MESSAGE))
        return nullptr;
    // The error field was checked above to be a message, so message_type() is not null here.
    const Descriptor *error = reply->FindFieldByName("error")->message_type();
    if (!hasField(error, "error_code", FieldDescriptor::CPPTYPE_INT32)
        || !hasField(error, "error_msg_en", FieldDescriptor::CPPTYPE_STRING)
        || !hasField(error, "error_msg_zh", FieldDescriptor::CPPTYPE_STRING))
        return nullptr;
    // The prototype belongs to the generated factory, and callers do not delete it.
    return google::protobuf::MessageFactory::generated_factory()->GetPrototype(reply);
}

bool readWhoAreYouReply(const google::protobuf::Message &type, grpc::ByteBuffer *bytes,
                        WhoAreYouAnswer *answer)
{
    // An empty reply parses as a default one; no reply at all is none.
    if (!bytes->Valid())
        return false;
    const std::unique_ptr<google::protobuf::Message> reply(type.New());
    grpc::ProtoBufferReader reader(bytes);
    // A buffer that does not parse returns false before anything is written to answer.
    if (!reply->ParseFromZeroCopyStream(&reader))
        return false;

    const google::protobuf::Reflection *reflection = reply->GetReflection();
    // An error field absent from the reply reads as the default message, so such an answer has
    // code 0 and empty messages.
    const google::protobuf::Message &error =
            reflection->GetMessage(*reply, reply->GetDescriptor()->FindFieldByName("error"));
    answer->name = stringField(*reply, "name");
    answer->errorCode = error.GetReflection()->GetInt32(
            error, error.GetDescriptor()->FindFieldByName("error_code"));
    answer->errorMsgEn = stringField(error, "error_msg_en");
    answer->errorMsgZh = stringField(error, "error_msg_zh");
    return true;
}
