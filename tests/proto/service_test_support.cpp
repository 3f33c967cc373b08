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
            Finish(grpc::Status(grpc::StatusCode::NOT_FOUND, path));
        }
        void OnDone() override { delete this; }
    };
    return new Refusal(context->method());
}

LocalServer::LocalServer(grpc::Service *service)
{
    grpc::ServerBuilder builder;
    builder.AddListeningPort("127.0.0.1:0", grpc::InsecureServerCredentials(), &m_port);
    builder.RegisterService(service);
    builder.RegisterCallbackGenericService(&m_unrouted);
    m_server = builder.BuildAndStart();
    m_channel = grpc::CreateChannel("127.0.0.1:" + std::to_string(m_port),
                                    grpc::InsecureChannelCredentials());
}

LocalServer::~LocalServer()
{
    if (m_server)
        m_server->Shutdown();
}

void limit(grpc::ClientContext *context)
{
    context->set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(10));
}

void expectUnimplemented(const grpc::Status &status)
{
    EXPECT_EQ(status.error_code(), grpc::StatusCode::UNIMPLEMENTED);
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
