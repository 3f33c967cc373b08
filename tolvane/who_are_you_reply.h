#pragma once

#include <QString>

namespace google {
namespace protobuf {
class Message;
}
} // namespace google
namespace grpc {
class ByteBuffer;
}

// What a server says when asked WhoAreYou.
struct WhoAreYouAnswer
{
    QString name;
    qint32 errorCode = 0;
    QString errorMsgEn;
    QString errorMsgZh;
};

// The reply type as the program registered it with the protocol library at
// start-up; null when the process carries no protocol code (or a type of that
// name but another shape). The library reaches the type by name, so that the
// schema is registered once, by the program.
const google::protobuf::Message *whoAreYouReplyType();

// Parses `bytes` as a reply of `type`; false when they are none.
bool readWhoAreYouReply(const google::protobuf::Message &type, grpc::ByteBuffer *bytes,
                        WhoAreYouAnswer *answer);
