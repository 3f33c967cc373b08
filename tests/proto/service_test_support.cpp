/*
 * Server and client fixtures for the gRPC tests: two generic callback services that take calls no
 * registered service routes, a server on a loopback port chosen by the system with a channel to
 * it, conversion between strings and byte buffers, and client helpers that make a unary call on a
 * raw path and check its status. LocalServer registers the given service and then a generic
 * service as fallback, so a registered method reaches its handler and any other path reaches the
 * fallback. Each reactor deletes itself in OnDone, once the library reports the call over.
 */
#include "service_test_support.h"

#include <gtest/gtest.h>

#include <chrono>

grpc::ServerGenericBidiReactor *UnroutedPaths::CreateReactor(grpc::GenericCallbackServerContext *context)
{
    class Refusal : public grpc::ServerGenericBidiReactor
    {
    public:
        explicit Refusal(const std::string &path)
        {
            // Finishing in the constructor answers at once without reading the request; the status
            // message is the path, which the tests compare against.
            Finish(grpc::Status(grpc::StatusCode::NOT_FOUND, path));
        }
        void OnDone() override { delete this; }
    };
    return new Refusal(context->method());
}

grpc::ServerGenericBidiReactor *RecordingPaths::CreateReactor(grpc::GenericCallbackServerContext *context)
{
    class Echo : public grpc::ServerGenericBidiReactor
    {
    public:
        Echo(RecordingPaths *owner, const std::string &path) : m_owner(owner), m_path(path)
        {
            // The first read is requested as the call starts; its completion drives OnReadDone.
            StartRead(&m_message);
        }
        void OnReadDone(bool ok) override
        {
            // ok is false when the client half-closes without sending a message.
            if (!ok) {
                Finish(grpc::Status(grpc::StatusCode::INVALID_ARGUMENT, "no request"));
                return;
            }
            m_owner->record({ m_path, bytesOf(m_message) });
            // The buffer that was read is written back, so the response bytes equal the request
            // bytes.
            StartWriteAndFinish(&m_message, grpc::WriteOptions(), grpc::Status::OK);
        }
        void OnDone() override { delete this; }

    private:
        RecordingPaths *const m_owner;
        const std::string m_path;
        grpc::ByteBuffer m_message;
    };
    return new Echo(this, context->method());
}

std::vector<RecordingPaths::Call> RecordingPaths::calls()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_calls;
}

void RecordingPaths::record(Call call)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_calls.push_back(std::move(call));
}

// m_server is declared after m_unrouted, so it is destroyed first and the fallback outlives the
// server that uses it.
LocalServer::LocalServer(grpc::Service *service) : LocalServer(service, &m_unrouted) { }

LocalServer::LocalServer(grpc::CallbackGenericService *everyPath) : LocalServer(nullptr, everyPath) { }

LocalServer::LocalServer(grpc::Service *service, grpc::CallbackGenericService *fallback)
{
    grpc::ServerBuilder builder;
    // Port 0 lets the system choose; BuildAndStart writes the chosen port into m_port, which
    // isRunning requires to be above zero.
    builder.AddListeningPort("127.0.0.1:0", grpc::InsecureServerCredentials(), &m_port);
    if (service)
        builder.RegisterService(service);
    builder.RegisterCallbackGenericService(fallback);
    m_server = builder.BuildAndStart();
    m_channel = grpc::CreateChannel("127.0.0.1:" + std::to_string(m_port),
                                    grpc::InsecureChannelCredentials());
}

LocalServer::~LocalServer()
{
    if (m_server)
        m_server->Shutdown();
}

grpc::ByteBuffer bufferOf(const std::string &bytes)
{
    grpc::Slice slice(bytes);
    return grpc::ByteBuffer(&slice, 1);
}

std::string bytesOf(const grpc::ByteBuffer &buffer)
{
    std::string bytes;
    std::vector<grpc::Slice> slices;
    // An invalid buffer or a failed Dump yields an empty string, so a call that got no answer
    // reads as no bytes.
    if (buffer.Valid() && buffer.Dump(&slices).ok()) {
        for (const grpc::Slice &slice : slices)
            bytes.append(reinterpret_cast<const char *>(slice.begin()), slice.size());
    }
    return bytes;
}

void limit(grpc::ClientContext *context)
{
    // The deadline is absolute, ten seconds from now, so a call that never completes ends with
    // DEADLINE_EXCEEDED instead of hanging the test.
    context->set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(10));
}

void expectUnimplemented(const grpc::Status &status)
{
    EXPECT_EQ(status.error_code(), grpc::StatusCode::UNIMPLEMENTED);
    // An empty message and empty details set this apart from the unrouted fallback's NOT_FOUND,
    // which carries the path.
    EXPECT_EQ(status.error_message(), "");
    EXPECT_EQ(status.error_details(), "");
}

grpc::Status callPath(const std::shared_ptr<grpc::Channel> &channel, const std::string &path)
{
    google::protobuf::Empty response;
    return callPath(channel, path, google::protobuf::Empty(), &response);
}

void expectUnrouted(const std::shared_ptr<grpc::Channel> &channel,
                    const std::vector<std::string> &paths)
{
    for (const std::string &path : paths) {
        SCOPED_TRACE(path);
        const grpc::Status status = callPath(channel, path);
        EXPECT_EQ(status.error_code(), grpc::StatusCode::NOT_FOUND);
        EXPECT_EQ(status.error_message(), path);
    }
}
