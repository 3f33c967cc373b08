// The access gateway service's generated stub and service base, over a real
// channel to a server on 127.0.0.1.

#include "gateway/gateway_core.grpc.pb.h"
#include "proto_test_support.h"
#include "service_test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <future>

namespace {

// 2^40, too large for 32 bits, so checking token_due_date shows the full value survives the round
// trip.
const std::int64_t kBeyond32Bits = 1099511627776;

// Only the login is served; the other two methods keep the base's answer.
class LoginOnlyService : public gateway::GatewayCore::Service
{
public:
    grpc::Status LoginGateway(grpc::ServerContext *, const gateway::LoginGatewayReq *request,
                              gateway::LoginGatewayResp *response) override
    {
        // Atomic because the handler runs on a server thread while the test reads the count.
        ++loginCalls;
        // Copying request fields into the response lets the test see that the request arrived
        // intact.
        response->set_domain(request->client_base_info().domain());
        response->set_gw_access_token("token-" + request->client_extend_info().device_type());
        response->set_token_due_date(kBeyond32Bits);
        return grpc::Status::OK;
    }

    std::atomic<int> loginCalls { 0 };
};

// Adds the other two methods on top of the login override, so every method has an answer.
class AnsweringService final : public LoginOnlyService
{
public:
    grpc::Status CheckAuthStatus(grpc::ServerContext *, const gateway::CheckAuthStatusReq *request,
                                 gateway::CheckAuthStatusResp *response) override
    {
        ++checkCalls;
        // A negative status checks that values below zero come back unchanged.
        response->set_auth_status(-1);
        response->set_auth_type(request->client_type());
        // Setting a code makes the error record present in the response.
        response->mutable_error()->set_error_code(5);
        return grpc::Status::OK;
    }
    grpc::Status Authenticate(grpc::ServerContext *, const gateway::AuthenticateReq *request,
                              gateway::AuthenticateResp *response) override
    {
        ++authenticateCalls;
        response->set_status(request->client_base_info().name());
        return grpc::Status::OK;
    }

    std::atomic<int> checkCalls { 0 };
    std::atomic<int> authenticateCalls { 0 };
};

gateway::LoginGatewayReq loginRequest()
{
    // Fills only the two records that LoginGateway reads back.
    gateway::LoginGatewayReq request;
    request.mutable_client_base_info()->set_domain("corp");
    request.mutable_client_extend_info()->set_device_type("thin");
    return request;
}

void expectLoginAnswer(const gateway::LoginGatewayResp &response)
{
    EXPECT_EQ(response.domain(), "corp");
    EXPECT_EQ(response.gw_access_token(), "token-thin");
    EXPECT_EQ(response.token_due_date(), kBeyond32Bits);
    // The handler never touches error, so it must stay absent.
    EXPECT_FALSE(response.has_error());
}

TEST(GatewayCoreService, bareBaseAnswersUnimplementedAndLeavesTheResponse)
{
    gateway::GatewayCore::Service bare;
    LocalServer server(&bare);
    ASSERT_TRUE(server.isRunning());
    std::unique_ptr<gateway::GatewayCore::Stub> stub = gateway::GatewayCore::NewStub(server.channel());

    grpc::ClientContext checkContext;
    limit(&checkContext);
    gateway::CheckAuthStatusResp checkResponse;
    // Preset values show that an unimplemented answer writes nothing into the response.
    checkResponse.set_auth_status(3);
    expectUnimplemented(
            stub->CheckAuthStatus(&checkContext, gateway::CheckAuthStatusReq(), &checkResponse));
    EXPECT_EQ(checkResponse.auth_status(), 3);

    grpc::ClientContext loginContext;
    limit(&loginContext);
    gateway::LoginGatewayResp loginResponse;
    expectUnimplemented(stub->LoginGateway(&loginContext, loginRequest(), &loginResponse));
    // Nothing was set before the call and nothing arrives, so the response still serialises to
    // zero bytes.
    EXPECT_EQ(loginResponse.ByteSizeLong(), 0u);

    grpc::ClientContext authenticateContext;
    limit(&authenticateContext);
    gateway::AuthenticateResp authenticateResponse;
    authenticateResponse.set_status("kept");
    expectUnimplemented(stub->Authenticate(&authenticateContext, gateway::AuthenticateReq(),
                                           &authenticateResponse));
    EXPECT_EQ(authenticateResponse.status(), "kept");
    EXPECT_FALSE(authenticateResponse.has_error());
}

TEST(GatewayCoreService, overrideOfOneMethodLeavesTheOthersUnimplemented)
{
    LoginOnlyService service;
    LocalServer server(&service);
    ASSERT_TRUE(server.isRunning());
    std::unique_ptr<gateway::GatewayCore::Stub> stub = gateway::GatewayCore::NewStub(server.channel());

    grpc::ClientContext checkContext;
    limit(&checkContext);
    gateway::CheckAuthStatusResp checkResponse;
    expectUnimplemented(
            stub->CheckAuthStatus(&checkContext, gateway::CheckAuthStatusReq(), &checkResponse));

    grpc::ClientContext loginContext;
    limit(&loginContext);
    gateway::LoginGatewayResp loginResponse;
    // ASSERT so the answer is only checked after a successful call.
    ASSERT_TRUE(stub->LoginGateway(&loginContext, loginRequest(), &loginResponse).ok());
    expectLoginAnswer(loginResponse);

    grpc::ClientContext authenticateContext;
    limit(&authenticateContext);
    gateway::AuthenticateResp authenticateResponse;
    expectUnimplemented(stub->Authenticate(&authenticateContext, gateway::AuthenticateReq(),
                                           &authenticateResponse));
    EXPECT_EQ(service.loginCalls, 1);
}

TEST(GatewayCoreService, overrideAnswersEveryKindOfCall)
{
    AnsweringService service;
    LocalServer server(&service);
    ASSERT_TRUE(server.isRunning());
    // The options only name the calls in statistics.
    std::unique_ptr<gateway::GatewayCore::Stub> stub =
            gateway::GatewayCore::NewStub(server.channel(), grpc::StubOptions("gateway"));

    {
        grpc::ClientContext context;
        limit(&context);
        gateway::CheckAuthStatusReq request;
        request.set_client_type("linux");
        gateway::CheckAuthStatusResp response;
        ASSERT_TRUE(stub->CheckAuthStatus(&context, request, &response).ok());
        EXPECT_EQ(response.auth_status(), -1);
        EXPECT_EQ(response.auth_type(), "linux");
        EXPECT_EQ(response.error().error_code(), 5);
    }
    {
        grpc::CompletionQueue queue;
        grpc::ClientContext loginContext;
        limit(&loginContext);
        gateway::LoginGatewayResp loginResponse;
        grpc::Status loginStatus;
        // AsyncLoginGateway starts at once; Finish names where the response and status go and uses
        // the response's address as its tag.
        stub->AsyncLoginGateway(&loginContext, loginRequest(), &queue)
                ->Finish(&loginResponse, &loginStatus, &loginResponse);

        grpc::ClientContext authenticateContext;
        limit(&authenticateContext);
        gateway::AuthenticateReq authenticateRequest;
        authenticateRequest.mutable_client_base_info()->set_name("user");
        gateway::AuthenticateResp authenticateResponse;
        grpc::Status authenticateStatus;
        // A prepared call sends nothing until StartCall; both calls share one queue.
        auto prepared =
                stub->PrepareAsyncAuthenticate(&authenticateContext, authenticateRequest, &queue);
        prepared->StartCall();
        prepared->Finish(&authenticateResponse, &authenticateStatus, &authenticateResponse);

        // One event per Finish; tags are not compared, so the order in which the two calls end
        // does not matter.
        for (int finished = 0; finished < 2; ++finished) {
            void *tag = nullptr;
            bool ok = false;
            ASSERT_TRUE(queue.Next(&tag, &ok));
            EXPECT_TRUE(ok);
        }
        EXPECT_TRUE(loginStatus.ok());
        expectLoginAnswer(loginResponse);
        EXPECT_TRUE(authenticateStatus.ok());
        EXPECT_EQ(authenticateResponse.status(), "user");
        queue.Shutdown();
    }
    {
        grpc::ClientContext context;
        limit(&context);
        gateway::CheckAuthStatusResp response;
        std::promise<grpc::Status> done;
        {
            // The request need not outlive the call's start.
            gateway::CheckAuthStatusReq request;
            request.set_client_type("arm");
            // The callback runs on a gRPC thread when the call ends; the promise hands its status
            // back to the test thread.
            stub->async()->CheckAuthStatus(&context, &request, &response,
                                           [&done](grpc::Status status) { done.set_value(status); });
        }
        // Blocks until the callback has run; context and response stay alive in this block until
        // then.
        EXPECT_TRUE(done.get_future().get().ok());
        EXPECT_EQ(response.auth_type(), "arm");
    }
    // Two status checks reached the handler: the blocking one and the callback one.
    EXPECT_EQ(service.checkCalls, 2);
    EXPECT_EQ(service.loginCalls, 1);
    EXPECT_EQ(service.authenticateCalls, 1);
}

TEST(GatewayCoreService, serialisedRequestGoesOutAsItIs)
{
    AnsweringService service;
    LocalServer server(&service);
    ASSERT_TRUE(server.isRunning());

    std::unique_ptr<gateway::GatewayCore::Stub> stub = gateway::GatewayCore::NewStub(server.channel());
    // The async interface also accepts an already serialised ByteBuffer in place of a request
    // message.
    gateway::GatewayCore::StubInterface::async_interface *callbacks = stub->async();

    // client_base_info { domain: "corp" } client_extend_info { device_type: "thin" }
    const grpc::ByteBuffer request =
            bufferOf(fromHex("0A 06 1A 04 63 6F 72 70 12 06 3A 04 74 68 69 6E"));
    grpc::ClientContext context;
    limit(&context);
    gateway::LoginGatewayResp response;
    std::promise<grpc::Status> done;
    // The server parses these bytes as a LoginGatewayReq, so the answer must match the one for
    // loginRequest().
    callbacks->LoginGateway(&context, &request, &response,
                            [&done](grpc::Status status) { done.set_value(status); });
    ASSERT_TRUE(done.get_future().get().ok());
    expectLoginAnswer(response);
    EXPECT_EQ(service.loginCalls, 1);
}

TEST(GatewayCoreService, pathInAnotherCaseReachesNoMethod)
{
    AnsweringService service;
    LocalServer server(&service);
    ASSERT_TRUE(server.isRunning());

    // Each path differs from a real method only in case, and none of them is routed.
    expectUnrouted(server.channel(), { "/gateway.GatewayCore/checkAuthStatus",
                                       "/gateway.gatewaycore/LoginGateway",
                                       "/Gateway.GatewayCore/Authenticate",
                                       "/gateway.GatewayCore/LOGINGATEWAY" });
    EXPECT_EQ(service.checkCalls, 0);
    EXPECT_EQ(service.loginCalls, 0);
    EXPECT_EQ(service.authenticateCalls, 0);

    // The exactly cased path reaches Authenticate, so only the case kept the others out.
    EXPECT_TRUE(callPath(server.channel(), "/gateway.GatewayCore/Authenticate").ok());
    EXPECT_EQ(service.authenticateCalls, 1);
}

} // namespace
