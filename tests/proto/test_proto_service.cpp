// The common core service's generated stub and service base, over a real
// channel to a server on 127.0.0.1.

#include "common/common_core.grpc.pb.h"

#include <grpcpp/generic/async_generic_service.h>
#include <grpcpp/generic/generic_stub.h>
#include <grpcpp/grpcpp.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>

namespace {

// Answers every path that no registered service routes with NOT_FOUND and the
// path, which tells an unrouted call from a method left unimplemented.
class UnroutedPaths : public grpc::CallbackGenericService
{
public:
    grpc::ServerGenericBidiReactor *CreateReactor(grpc::GenericCallbackServerContext *context) override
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
};

class LocalServer
{
public:
    explicit LocalServer(grpc::Service *service)
    {
        grpc::ServerBuilder builder;
        builder.AddListeningPort("127.0.0.1:0", grpc::InsecureServerCredentials(), &m_port);
        builder.RegisterService(service);
        builder.RegisterCallbackGenericService(&m_unrouted);
        m_server = builder.BuildAndStart();
        m_channel = grpc::CreateChannel("127.0.0.1:" + std::to_string(m_port),
                                        grpc::InsecureChannelCredentials());
    }
    ~LocalServer()
    {
        if (m_server)
            m_server->Shutdown();
    }

    bool isRunning() const { return m_server && m_port > 0; }
    std::shared_ptr<grpc::Channel> channel() const { return m_channel; }

private:
    UnroutedPaths m_unrouted;
    int m_port = 0;
    std::unique_ptr<grpc::Server> m_server;
    std::shared_ptr<grpc::Channel> m_channel;
};

class AnsweringService final : public common::CommonCore::Service
{
public:
    grpc::Status isUseGateway(grpc::ServerContext *, const common::isUseGatewayReq *,
                              common::isUseGatewayResp *response) override
    {
        ++isUseGatewayCalls;
        response->set_usegateway(1);
        response->mutable_error()->set_error_code(5);
        return grpc::Status::OK;
    }
    grpc::Status queryGatewayInfo(grpc::ServerContext *, const google::protobuf::Empty *,
                                  common::queryGatewayInfoResp *response) override
    {
        ++queryGatewayInfoCalls;
        response->add_gateway_list()->set_name("gw");
        return grpc::Status::OK;
    }

    std::atomic<int> isUseGatewayCalls { 0 };
    std::atomic<int> queryGatewayInfoCalls { 0 };
};

// Only a failing call ever waits this long.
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
    grpc::TemplatedGenericStub<google::protobuf::Empty, google::protobuf::Empty> stub(channel);
    grpc::ClientContext context;
    limit(&context);
    google::protobuf::Empty request;
    google::protobuf::Empty response;
    std::promise<grpc::Status> done;
    stub.UnaryCall(&context, path, grpc::StubOptions(), &request, &response,
                   [&done](grpc::Status status) { done.set_value(status); });
    return done.get_future().get();
}

TEST(CommonCoreService, bareBaseAnswersUnimplementedAndLeavesTheResponse)
{
    common::CommonCore::Service bare;
    LocalServer server(&bare);
    ASSERT_TRUE(server.isRunning());
    std::unique_ptr<common::CommonCore::Stub> stub = common::CommonCore::NewStub(server.channel());

    grpc::ClientContext useContext;
    limit(&useContext);
    common::isUseGatewayResp useResponse;
    useResponse.set_usegateway(3);
    expectUnimplemented(stub->isUseGateway(&useContext, common::isUseGatewayReq(), &useResponse));
    EXPECT_EQ(useResponse.usegateway(), 3);
    EXPECT_FALSE(useResponse.has_error());

    grpc::ClientContext queryContext;
    limit(&queryContext);
    common::queryGatewayInfoResp queryResponse;
    queryResponse.add_gateway_list()->set_name("kept");
    expectUnimplemented(
            stub->queryGatewayInfo(&queryContext, google::protobuf::Empty(), &queryResponse));
    ASSERT_EQ(queryResponse.gateway_list_size(), 1);
    EXPECT_EQ(queryResponse.gateway_list(0).name(), "kept");
}

TEST(CommonCoreService, overrideAnswersEveryKindOfCall)
{
    AnsweringService service;
    LocalServer server(&service);
    ASSERT_TRUE(server.isRunning());
    std::unique_ptr<common::CommonCore::Stub> stub = common::CommonCore::NewStub(server.channel());

    {
        grpc::ClientContext context;
        limit(&context);
        common::isUseGatewayResp response;
        ASSERT_TRUE(stub->isUseGateway(&context, common::isUseGatewayReq(), &response).ok());
        EXPECT_EQ(response.usegateway(), 1);
        EXPECT_EQ(response.error().error_code(), 5);
    }
    {
        grpc::CompletionQueue queue;
        grpc::ClientContext useContext;
        limit(&useContext);
        common::isUseGatewayResp useResponse;
        grpc::Status useStatus;
        stub->AsyncisUseGateway(&useContext, common::isUseGatewayReq(), &queue)
                ->Finish(&useResponse, &useStatus, &useResponse);

        grpc::ClientContext queryContext;
        limit(&queryContext);
        common::queryGatewayInfoResp queryResponse;
        grpc::Status queryStatus;
        auto prepared =
                stub->PrepareAsyncqueryGatewayInfo(&queryContext, google::protobuf::Empty(), &queue);
        prepared->StartCall();
        prepared->Finish(&queryResponse, &queryStatus, &queryResponse);

        for (int finished = 0; finished < 2; ++finished) {
            void *tag = nullptr;
            bool ok = false;
            ASSERT_TRUE(queue.Next(&tag, &ok));
            EXPECT_TRUE(ok);
        }
        EXPECT_TRUE(useStatus.ok());
        EXPECT_EQ(useResponse.usegateway(), 1);
        EXPECT_TRUE(queryStatus.ok());
        EXPECT_EQ(queryResponse.gateway_list_size(), 1);
        queue.Shutdown();
    }
    {
        grpc::ClientContext context;
        limit(&context);
        common::queryGatewayInfoResp response;
        std::promise<grpc::Status> done;
        stub->async()->queryGatewayInfo(&context, &google::protobuf::Empty::default_instance(),
                                        &response,
                                        [&done](grpc::Status status) { done.set_value(status); });
        EXPECT_TRUE(done.get_future().get().ok());
        ASSERT_EQ(response.gateway_list_size(), 1);
        EXPECT_EQ(response.gateway_list(0).name(), "gw");
    }
    EXPECT_EQ(service.isUseGatewayCalls, 2);
    EXPECT_EQ(service.queryGatewayInfoCalls, 2);
}

TEST(CommonCoreService, pathInAnotherCaseReachesNoMethod)
{
    AnsweringService service;
    LocalServer server(&service);
    ASSERT_TRUE(server.isRunning());

    for (const std::string path : { "/common.CommonCore/IsUseGateway",
                                    "/common.commoncore/isUseGateway",
                                    "/Common.CommonCore/queryGatewayInfo",
                                    "/common.CommonCore/querygatewayinfo" }) {
        SCOPED_TRACE(path);
        const grpc::Status status = callPath(server.channel(), path);
        EXPECT_EQ(status.error_code(), grpc::StatusCode::NOT_FOUND);
        EXPECT_EQ(status.error_message(), path);
    }
    EXPECT_EQ(service.isUseGatewayCalls, 0);
    EXPECT_EQ(service.queryGatewayInfoCalls, 0);

    EXPECT_TRUE(callPath(server.channel(), "/common.CommonCore/queryGatewayInfo").ok());
    EXPECT_EQ(service.queryGatewayInfoCalls, 1);
}

} // namespace
