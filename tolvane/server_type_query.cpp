/*
 * Asks a server over TLS gRPC which type it is, calling WhoAreYou with an empty request through a
 * generic stub and decoding the reply against a protobuf type looked up at run time. The calling
 * thread blocks on a condition variable that gRPC's callback signals, and checks the caller's
 * cancel flag between waits. Every failure fills the response's errorCode and errorMsg through
 * fail and returns false. The code is a gRPC status code, or the server's own code when the server
 * reports an error.
 */
#include "server_type_query.h"

#include "certificate_file.h"
#include "who_are_you_reply.h"

#include <absl/status/status.h>
#include <grpcpp/client_context.h>
#include <grpcpp/create_channel.h>
#include <grpcpp/generic/generic_stub.h>
#include <grpcpp/security/credentials.h>
#include <grpcpp/support/byte_buffer.h>
#include <grpcpp/support/status.h>

#include <condition_variable>
#include <mutex>

namespace {

// Full method path for the generic stub. No generated stub checks it, so it must match the service
// and method names the server registers.
const char whoAreYouMethod[] = "/client.ClientCore/WhoAreYou";

// How long a waiting query goes without looking at its cancel flag.
constexpr std::chrono::milliseconds cancelPollInterval{20};

// Returns false so that each failure path can fill the response and return in one statement.
bool fail(tagServerTypeInfoResp *response, qint32 code, const QString &text)
{
    response->errorCode = code;
    response->errorMsg = text;
    return false;
}

QString endpoint(const TolvaneConnection &connection)
{
    const QString &address = connection.address;
    const bool bare = address.contains(QLatin1Char(':')) && !address.startsWith(QLatin1Char('['));
    const QString host = bare ? QLatin1Char('[') + address + QLatin1Char(']') : address;
    return host + QLatin1Char(':') + QString::number(connection.port);
}

// Why the call failed, then gRPC's own status code and message.
QString statusText(const grpc::Status &status, const QString &where, bool english)
{
    QString text;
    // The DEADLINE_EXCEEDED text names the deadline in milliseconds.
    const QString ms = QString::number(serverTypeQueryDeadline.count());
    switch (status.error_code()) {
    case grpc::StatusCode::UNAVAILABLE:
        text = english ? QStringLiteral("no TLS connection to %1 (server down, or its "
                                        "certificate does not match)").arg(where)
                       : QStringLiteral("无法与 %1 建立 TLS 连接（服务器未运行或证书不匹配）")
                                 .arg(where);
        break;
    case grpc::StatusCode::DEADLINE_EXCEEDED:
        text = english ? QStringLiteral("no answer from %1 within %2 ms").arg(where, ms)
                       : QStringLiteral("%1 在 %2 毫秒内没有应答").arg(where, ms);
        break;
    default:
        text = english ? QStringLiteral("%1 did not tell its server type").arg(where)
                       : QStringLiteral("%1 未告知服务器类型").arg(where);
        break;
    }
    // Appends the symbolic and the numeric code, so UNAVAILABLE gives ": UNAVAILABLE (14)",
    // followed by gRPC's own message when there is one.
    const int code = status.error_code();
    text += (english ? QStringLiteral(": ") : QStringLiteral("："))
            + QString::fromStdString(absl::StatusCodeToString(absl::StatusCode(code)))
            + QStringLiteral(" (%1)").arg(code);
    if (!status.error_message().empty())
        text += QStringLiteral(" ") + QString::fromStdString(status.error_message());
    return text;
}

// The server's own message in the interface's language, else the other one.
QString serverErrorText(const WhoAreYouAnswer &answer, const QString &where, bool english)
{
    const QString &preferred = english ? answer.errorMsgEn : answer.errorMsgZh;
    const QString &other = english ? answer.errorMsgZh : answer.errorMsgEn;
    if (!preferred.isEmpty())
        return preferred;
    if (!other.isEmpty())
        return other;
    // When neither message is set, the numeric code is all the server gave.
    return english ? QStringLiteral("%1 answered with error code %2").arg(where).arg(answer.errorCode)
                   : QStringLiteral("%1 返回错误码 %2").arg(where).arg(answer.errorCode);
}

// The outcome of one callback call, handed over from gRPC's thread.
struct CallOutcome
{
    std::mutex mutex;
    std::condition_variable done;
    // Written under the mutex by the callback. The wait predicate reads it, so a notification sent
    // before the wait begins is not lost.
    bool finished = false;
    grpc::Status status;
};

} // namespace

bool queryServerType(const TolvaneConnection &connection, const std::atomic<bool> &cancelled,
                     tagServerTypeInfoResp *response)
{
    // Taken before the certificate is read, so the whole query, including the file read, counts
    // against one deadline.
    const auto deadline = std::chrono::system_clock::now() + serverTypeQueryDeadline;
    const bool english = connection.english;
    *response = tagServerTypeInfoResp();

    // The response has just been reset, so no field of an earlier answer survives a failure from
    // here on.
    const google::protobuf::Message *replyType = whoAreYouReplyType();
    if (!replyType) {
        return fail(response, grpc::StatusCode::FAILED_PRECONDITION,
                    english ? QStringLiteral("the program carries no protocol type "
                                             "client.WhoAreYouReply")
                            : QStringLiteral("程序中没有协议类型 client.WhoAreYouReply"));
    }
    QByteArray pem;
    QString why;
    // A refused file fails the query before any channel is made, and the reader's own sentence
    // becomes the message.
    if (!readCertificateFile(connection.certificatePath, english, &pem, &why))
        return fail(response, grpc::StatusCode::FAILED_PRECONDITION, why);

    grpc::SslCredentialsOptions tls;
    tls.pem_root_certs = pem.toStdString();
    const QString where = endpoint(connection);
    // Naming the resolver keeps an address such as "unix:/path" from choosing
    // another transport.
    grpc::GenericStub stub(
            grpc::CreateChannel("dns:///" + where.toStdString(), grpc::SslCredentials(tls)));
    grpc::ClientContext context;
    context.set_deadline(deadline);
    const grpc::ByteBuffer request(nullptr, 0); // google.protobuf.Empty
    grpc::ByteBuffer reply;
    CallOutcome outcome;
    // Starts the call asynchronously. The callback runs on a gRPC thread and only records the
    // status and wakes the waiter.
    stub.UnaryCall(&context, whoAreYouMethod, grpc::StubOptions(), &request, &reply,
                   [&outcome](grpc::Status status) {
                       std::lock_guard<std::mutex> lock(outcome.mutex);
                       outcome.status = std::move(status);
                       outcome.finished = true;
                       outcome.done.notify_one();
                   });
    // The call, the context and the buffers live on this stack: wait for the
    // call to end even when cancelled.
    bool cancelSent = false;
    std::unique_lock<std::mutex> lock(outcome.mutex);
    // Wakes at least every 20 ms to look at the cancel flag. TryCancel is sent only once, and the
    // loop still waits for the callback to run.
    while (!outcome.done.wait_for(lock, cancelPollInterval, [&] { return outcome.finished; })) {
        if (cancelled && !cancelSent) {
            // The completion may run inside TryCancel and takes the lock.
            lock.unlock();
            context.TryCancel();
            cancelSent = true;
            lock.lock();
        }
    }
    // Copied while the lock is still held, so the status is read only after the callback has
    // finished writing it.
    const grpc::Status status = outcome.status;
    lock.unlock();

    // A cancelled query reports CANCELLED with no text, even if the call had already succeeded.
    if (cancelled)
        return fail(response, grpc::StatusCode::CANCELLED, QString());
    if (!status.ok())
        return fail(response, status.error_code(), statusText(status, where, english));
    WhoAreYouAnswer answer;
    // Decodes the raw reply bytes against the type looked up at run time. A reply that cannot be
    // decoded is reported as INTERNAL.
    if (!readWhoAreYouReply(*replyType, &reply, &answer)) {
        return fail(response, grpc::StatusCode::INTERNAL,
                    english ? QStringLiteral("the answer of %1 could not be read").arg(where)
                            : QStringLiteral("无法解析 %1 的应答").arg(where));
    }
    // The name is stored before the server's error code is checked, so a failing answer still
    // carries it.
    response->name = answer.name;
    // A nonzero code from the server becomes the response's code, with the server's message in the
    // preferred language if it has one.
    if (answer.errorCode != 0)
        return fail(response, answer.errorCode, serverErrorText(answer, where, english));
    return true;
}
