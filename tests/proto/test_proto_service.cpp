// The common core service's generated stub and service base, over a real
// channel to a server on 127.0.0.1.

#include "common/common_core.grpc.pb.h"
#include "service_test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>

namespace {

// The counters are atomic because the handlers run on server threads while the test reads them.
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

TEST(CommonCoreService, bareBaseAnswersUnimplementedAndLeavesTheResponse)
{
    common::CommonCore::Service bare;
    // A bare base class must answer every method with UNIMPLEMENTED.
    LocalServer server(&bare);
    ASSERT_TRUE(server.isRunning());
    std::unique_ptr<common::CommonCore::Stub> stub = common::CommonCore::NewStub(server.channel());

    grpc::ClientContext useContext;
    limit(&useContext);
    common::isUseGatewayResp useResponse;
    // The preset values show that a failed call leaves the client's response as it was.
    useResponse.set_usegateway(3);
    expectUnimplemented(stub->isUseGateway(&useContext, common::isUseGatewayReq(), &useResponse));
    EXPECT_EQ(useResponse.usegateway(), 3);
    EXPECT_FALSE(useResponse.has_error());

    grpc::ClientContext queryContext;
    limit(&queryContext);
    common::queryGatewayInfoResp queryResponse;
    // The list entry set before the call must survive the failure too.
    queryResponse.add_gateway_list()->set_name("kept");
    expectUnimplemented(
            stub->queryGatewayInfo(&queryContext, google::protobuf::Empty(), &queryResponse));
    ASSERT_EQ(queryResponse.gateway_list_size(), 1);
    EXPECT_EQ(queryResponse.gateway_list(0).name(), "kept");
}

// Three call styles are used: blocking, completion queue and callback. isUseGateway runs in the
// first two and queryGatewayInfo in the last two, which gives the counts of 2 checked at the end.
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
        // The Async form starts at once; the response's address serves only as a tag for the
        // Finish event.
        stub->AsyncisUseGateway(&useContext, common::isUseGatewayReq(), &queue)
                ->Finish(&useResponse, &useStatus, &useResponse);

        grpc::ClientContext queryContext;
        limit(&queryContext);
        common::queryGatewayInfoResp queryResponse;
        grpc::Status queryStatus;
        auto prepared =
                stub->PrepareAsyncqueryGatewayInfo(&queryContext, google::protobuf::Empty(), &queue);
        // A prepared call sends nothing until StartCall, which must come before Finish.
        prepared->StartCall();
        prepared->Finish(&queryResponse, &queryStatus, &queryResponse);

        // The two events may arrive in either order, so the tags are not matched, only counted.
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
        // The promise carries the status out of the completion; get blocks until gRPC has run it.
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

    // Method paths match only with their exact case, so none of these reaches a handler and both
    // counters stay at zero.
    expectUnrouted(server.channel(), { "/common.CommonCore/IsUseGateway",
                                       "/common.commoncore/isUseGateway",
                                       "/Common.CommonCore/queryGatewayInfo",
                                       "/common.CommonCore/querygatewayinfo" });
    EXPECT_EQ(service.isUseGatewayCalls, 0);
    EXPECT_EQ(service.queryGatewayInfoCalls, 0);

    // The exact path reaches the handler, which shows that the failures above came from the case
    // alone.
    EXPECT_TRUE(callPath(server.channel(), "/common.CommonCore/queryGatewayInfo").ok());
    EXPECT_EQ(service.queryGatewayInfoCalls, 1);
}

} // namespace
