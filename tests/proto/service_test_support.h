#pragma once

#include <google/protobuf/empty.pb.h>
#include <grpcpp/generic/async_generic_service.h>
#include <grpcpp/generic/generic_stub.h>
#include <grpcpp/grpcpp.h>
#include <grpcpp/impl/codegen/proto_utils.h>

#include <future>
#include <memory>
#include <string>
#include <vector>

// Answers every path that no registered service routes with NOT_FOUND and the
// path, which tells an unrouted call from a method left unimplemented.
class UnroutedPaths : public grpc::CallbackGenericService
{
public:
    grpc::ServerGenericBidiReactor *CreateReactor(grpc::GenericCallbackServerContext *context) override;
};

// One service on 127.0.0.1 at a port of the system's choice, and a channel to it.
class LocalServer
{
public:
    explicit LocalServer(grpc::Service *service);
    ~LocalServer();
    LocalServer(const LocalServer &) = delete;
    LocalServer &operator=(const LocalServer &) = delete;

    bool isRunning() const { return m_server && m_port > 0; }
    std::shared_ptr<grpc::Channel> channel() const { return m_channel; }

private:
    UnroutedPaths m_unrouted;
    int m_port = 0;
    std::unique_ptr<grpc::Server> m_server;
    std::shared_ptr<grpc::Channel> m_channel;
};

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
