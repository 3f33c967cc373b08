#pragma once

#include <google/protobuf/empty.pb.h>
#include <grpcpp/generic/async_generic_service.h>
#include <grpcpp/generic/generic_stub.h>
#include <grpcpp/grpcpp.h>
#include <grpcpp/impl/codegen/proto_utils.h>

#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// Answers every path that no registered service routes with NOT_FOUND and the
// path, which tells an unrouted call from a method left unimplemented.
class UnroutedPaths : public grpc::CallbackGenericService
{
public:
    grpc::ServerGenericBidiReactor *CreateReactor(grpc::GenericCallbackServerContext *context) override;
};

// Takes every call's request as the bytes that arrived, answers with the same
// bytes and keeps, per call and in order of arrival, the path and the bytes.
class RecordingPaths : public grpc::CallbackGenericService
{
public:
    struct Call {
        std::string path;
        std::string request;
        bool operator==(const Call &other) const
        {
            return path == other.path && request == other.request;
        }
    };

    grpc::ServerGenericBidiReactor *CreateReactor(grpc::GenericCallbackServerContext *context) override;
    std::vector<Call> calls();

private:
    void record(Call call);

    std::mutex m_mutex;
    std::vector<Call> m_calls;
};

// One service on 127.0.0.1 at a port of the system's choice, and a channel to it.
class LocalServer
{
public:
    explicit LocalServer(grpc::Service *service);
    // Serves every path through `everyPath` alone.
    explicit LocalServer(grpc::CallbackGenericService *everyPath);
    ~LocalServer();
    LocalServer(const LocalServer &) = delete;
    LocalServer &operator=(const LocalServer &) = delete;

    bool isRunning() const { return m_server && m_port > 0; }
    std::shared_ptr<grpc::Channel> channel() const { return m_channel; }

private:
    LocalServer(grpc::Service *service, grpc::CallbackGenericService *fallback);

    UnroutedPaths m_unrouted;
    int m_port = 0;
    std::unique_ptr<grpc::Server> m_server;
    std::shared_ptr<grpc::Channel> m_channel;
};

// One slice holding the bytes, so that a buffer of no bytes is still valid.
grpc::ByteBuffer bufferOf(const std::string &bytes);
std::string bytesOf(const grpc::ByteBuffer &buffer);

// Only a failing call ever waits this long.
void limit(grpc::ClientContext *context);

void expectUnimplemented(const grpc::Status &status);

// One unary call on a path given as text, past any generated stub. A request
// of type grpc::ByteBuffer goes out as it is.
template<typename Request, typename Response>
grpc::Status callPath(const std::shared_ptr<grpc::Channel> &channel, const std::string &path,
                      const Request &request, Response *response)
{
    grpc::TemplatedGenericStub<Request, Response> stub(channel);
    grpc::ClientContext context;
    limit(&context);
    std::promise<grpc::Status> done;
    stub.UnaryCall(&context, path, grpc::StubOptions(), &request, response,
                   [&done](grpc::Status status) { done.set_value(status); });
    return done.get_future().get();
}

grpc::Status callPath(const std::shared_ptr<grpc::Channel> &channel, const std::string &path);

// Every path reaches the fallback for unrouted paths, not a method.
void expectUnrouted(const std::shared_ptr<grpc::Channel> &channel,
                    const std::vector<std::string> &paths);
