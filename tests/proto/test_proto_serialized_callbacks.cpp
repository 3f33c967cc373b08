// The callback members that take their request already serialised, for every
// unary method of every service, called through the stubs' callback
// interfaces over a real channel to a server on 127.0.0.1 that records the
// bytes each path receives. One table of members drives every test.

#include "client/client_core.grpc.pb.h"
#include "client/client_stream.grpc.pb.h"
#include "common/common_core.grpc.pb.h"
#include "gateway/gateway_core.grpc.pb.h"
#include "proto_test_support.h"
#include "service_test_support.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/empty.pb.h>
#include <grpcpp/grpcpp.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

namespace {

using Completion = std::function<void(grpc::Status)>;

// What callers write on a callback interface, as the compiler judges it.
const auto onStatus = [](grpc::Status) {};
// The trailing decltype makes each lambda invocable only when the call inside it compiles, so
// offers reports whether a caller could write that exact call. All completions are the lambda
// onStatus.
const auto typedLoginWithALambda = [](auto &callbacks)
        -> decltype(callbacks.Login(nullptr, std::declval<const client::LoginReq *>(),
                                    std::declval<client::LoginResp *>(), onStatus)) {};
const auto typedGatewayLoginWithALambda = [](auto &callbacks)
        -> decltype(callbacks.LoginGateway(nullptr, std::declval<const gateway::LoginGatewayReq *>(),
                                           std::declval<gateway::LoginGatewayResp *>(), onStatus)) {};
const auto typedIsUseGatewayWithALambda = [](auto &callbacks)
        -> decltype(callbacks.isUseGateway(nullptr, std::declval<const common::isUseGatewayReq *>(),
                                           std::declval<common::isUseGatewayResp *>(), onStatus)) {};
const auto serializedHelpUpload = [](auto &callbacks)
        -> decltype(callbacks.onekeyHelpUseGateway(nullptr, std::declval<const grpc::ByteBuffer *>(),
                                                   std::declval<client::onekeyHelpUploadResp *>(),
                                                   onStatus)) {};
const auto serializedClientStream = [](auto &callbacks)
        -> decltype(callbacks.ClientStream(nullptr, std::declval<const grpc::ByteBuffer *>(),
                                           std::declval<common::StreamMessage *>(), onStatus)) {};

// Tested against a reference to the stub's callback interface type, without any stub being built.
template<typename Use, typename Service>
constexpr bool offers = std::is_invocable_v<Use, typename Service::StubInterface::async_interface &>;

static_assert(offers<decltype(typedLoginWithALambda), client::ClientCore>);
static_assert(offers<decltype(typedGatewayLoginWithALambda), gateway::GatewayCore>);
static_assert(offers<decltype(typedIsUseGatewayWithALambda), common::CommonCore>);
// These two record calls with a serialised request that the named interfaces do not accept.
static_assert(!offers<decltype(serializedHelpUpload), client::ClientCore>);
static_assert(!offers<decltype(serializedClientStream), client::ClientStream>);

struct Outcome {
    grpc::Status status;
    // Counts how many times gRPC ran the completion; every test expects exactly one run.
    int completions = 0;
    std::string response; // re-serialised, when the status is OK
};

// Starts a call with a completion that counts its runs and waits until gRPC
// has run it and let go of it: no further run can come after that.
Outcome awaitCompletion(const std::function<void(Completion)> &start)
{
    // The completion holds copies of both shared pointers, so use_count stays above 1 until gRPC
    // destroys it. The promise is set only on the first run, because setting it again would throw.
    auto runs = std::make_shared<std::atomic<int>>(0);
    auto first = std::make_shared<std::promise<grpc::Status>>();
    start([runs, first](grpc::Status status) {
        if (runs->fetch_add(1) == 0)
            first->set_value(std::move(status));
    });
    Outcome outcome;
    outcome.status = first->get_future().get();
    // Polls for up to 10 seconds, in 1 ms steps, for gRPC to let go; a count of 1 means only this
    // frame still holds runs.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (runs.use_count() > 1 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(runs.use_count(), 1) << "gRPC still holds the completion";
    // Read only after release, so no later run could be missed.
    outcome.completions = *runs;
    return outcome;
}

// A serialised-request member, called through the callback interface of a
// new stub on the given channel.
struct SerializedMember {
    // The path in the "/service/method" form that the server records.
    std::string path;
    // Compared by pointer with the pool's output type for the method.
    const google::protobuf::Descriptor *response;
    std::function<Outcome(const std::shared_ptr<grpc::Channel> &, const grpc::ByteBuffer &)> call;
};

template<typename Service, typename Response>
SerializedMember serializedMember(
        const std::string &method,
        void (Service::StubInterface::async_interface::*member)(grpc::ClientContext *,
                                                                 const grpc::ByteBuffer *,
                                                                 Response *, Completion))
{
    auto call = [member](const std::shared_ptr<grpc::Channel> &channel,
                         const grpc::ByteBuffer &request) {
        // The stub, context and response live on this frame; awaitCompletion returns only after
        // the completion has run and been released, so they outlive the call.
        std::unique_ptr<typename Service::Stub> stub = Service::NewStub(channel);
        typename Service::StubInterface::async_interface *callbacks = stub->async();
        grpc::ClientContext context;
        limit(&context);
        Response response;
        Outcome outcome = awaitCompletion([&](Completion done) {
            (callbacks->*member)(&context, &request, &response, std::move(done));
        });
        // The response is serialised only on success; after a failure the field stays empty.
        if (outcome.status.ok())
            outcome.response = response.SerializeAsString();
        return outcome;
    };
    return { "/" + std::string(Service::service_full_name()) + "/" + method,
             Response::descriptor(), call };
}

// #method gives the path's method name. The parameter type of serializedMember selects, out of the
// overloaded members, the one taking a ByteBuffer and a std::function completion.
#define SERIALIZED(service, method) \
    serializedMember<service>(#method, &service::StubInterface::async_interface::method)

const std::vector<SerializedMember> &serializedMembers()
{
    // The entries follow the services' order and, within each service, the order of its methods,
    // because the table test compares them index by index with the pool.
    static const std::vector<SerializedMember> members = {
        SERIALIZED(client::ClientCore, ApplyForDeviceInfo),
        SERIALIZED(client::ClientCore, ApplyForEmailInfo),
        SERIALIZED(client::ClientCore, ApplyForVm),
        SERIALIZED(client::ClientCore, ClientReleasePassword),
        SERIALIZED(client::ClientCore, Heartbeat),
        SERIALIZED(client::ClientCore, Login),
        SERIALIZED(client::ClientCore, ModifyPassword),
        SERIALIZED(client::ClientCore, CheckPassword),
        SERIALIZED(client::ClientCore, ModifyVmName),
        SERIALIZED(client::ClientCore, OperateForVm),
        SERIALIZED(client::ClientCore, RecoverVm),
        SERIALIZED(client::ClientCore, RegisterDevice),
        SERIALIZED(client::ClientCore, queryVoiRunningMode),
        SERIALIZED(client::ClientCore, ReportSuccess),
        SERIALIZED(client::ClientCore, Snapshot),
        SERIALIZED(client::ClientCore, Upgrade),
        SERIALIZED(client::ClientCore, USBNotify),
        SERIALIZED(client::ClientCore, GetDesktopPoolById),
        SERIALIZED(client::ClientCore, GetPelloranDesktopPoolById),
        SERIALIZED(client::ClientCore, GetTemplatesOrIsos),
        SERIALIZED(client::ClientCore, SaveTemplateInfo),
        SERIALIZED(client::ClientCore, queryNextCloudInfo),
        SERIALIZED(client::ClientCore, queryDeviceConfigInfo),
        SERIALIZED(client::ClientCore, onekeyHelp),
        SERIALIZED(client::ClientCore, sendExchangeDataToGuest),
        SERIALIZED(client::ClientCore, saveVoiInfo),
        SERIALIZED(client::ClientCore, loadVoiInfo),
        SERIALIZED(client::ClientCore, GetRemoteAppList),
        SERIALIZED(client::ClientCore, getConnectAppInfo),
        SERIALIZED(client::ClientCore, adminLogin),
        SERIALIZED(client::ClientCore, queryVoiImage),
        SERIALIZED(client::ClientCore, queryAgentUseControllerIp),
        SERIALIZED(client::ClientCore, WhoAreYou),
        SERIALIZED(client::ClientCore, QueryNodes),
        SERIALIZED(client::ClientCore, queryTerminalType),
        SERIALIZED(client::ClientCore, queryAuthStrategy),
        SERIALIZED(client::ClientCore, queryIndividualConfig),
        SERIALIZED(client::ClientCore, querySaasAppList),
        SERIALIZED(client::ClientCore, querySaasApp),
        SERIALIZED(client::ClientCore, samlSSO),
        SERIALIZED(client::ClientCore, queryShareTerminalInfo),
        SERIALIZED(client::ClientCore, registerShareTerminal),
        SERIALIZED(client::ClientCore, transferDesktopToShareTerminal),
        SERIALIZED(client::ClientCore, LoginCorvelleOnShareTerminal),
        SERIALIZED(client::ClientCore, queryVmDetailInfo),
        SERIALIZED(client::ClientCore, querySSOConfig),
        SERIALIZED(client::ClientCore, webAppSetSave),
        SERIALIZED(client::ClientCore, reportRedirectStatus),
        SERIALIZED(client::ClientCore, getLdapConf),
        SERIALIZED(client::ClientCore, getComputerGroupList),
        SERIALIZED(client::ClientCore, getQuantumEncryptEnable),
        SERIALIZED(client::ClientCore, confirmQuantumBind),
        SERIALIZED(client::ClientCore, getLoginConfig),
        SERIALIZED(client::ClientCore, getCode),
        SERIALIZED(client::ClientCore, CheckAndSaveLdapPassword),
        SERIALIZED(client::ClientCore, CheckTmpStorageSize),
        SERIALIZED(client::ClientCore, queryJitGwRandom),
        SERIALIZED(client::ClientCore, authenticate),
        SERIALIZED(gateway::GatewayCore, CheckAuthStatus),
        SERIALIZED(gateway::GatewayCore, LoginGateway),
        SERIALIZED(gateway::GatewayCore, Authenticate),
        SERIALIZED(common::CommonCore, isUseGateway),
        SERIALIZED(common::CommonCore, queryGatewayInfo),
    };
    return members;
}

TEST(SerializedCallbacks, tableHoldsEveryUnaryMethodOfEveryService)
{
    // Collects paths and output types in the same order as the table, keeping only methods that
    // stream in neither direction.
    std::vector<std::pair<std::string, const google::protobuf::Descriptor *>> unary;
    for (const char *name : { "client.ClientCore", "client.ClientStream", "gateway.GatewayCore",
                              "common.CommonCore" }) {
        const google::protobuf::ServiceDescriptor *service =
                google::protobuf::DescriptorPool::generated_pool()->FindServiceByName(name);
        ASSERT_TRUE(service) << name;
        for (int i = 0; i < service->method_count(); ++i) {
            const google::protobuf::MethodDescriptor *method = service->method(i);
            if (!method->client_streaming() && !method->server_streaming())
                unary.emplace_back("/" + service->full_name() + "/" + method->name(),
                                   method->output_type());
        }
    }
    const std::vector<SerializedMember> &members = serializedMembers();
    // The fixed count makes a unary method added to any schema fail here until the table gains an
    // entry.
    ASSERT_EQ(unary.size(), 63u);
    ASSERT_EQ(members.size(), unary.size());
    for (size_t i = 0; i < members.size(); ++i) {
        SCOPED_TRACE(members[i].path);
        EXPECT_EQ(members[i].path, unary[i].first);
        EXPECT_EQ(members[i].response, unary[i].second);
    }
}

// The members of methods that share a response type (the four answered by
// the error record, the two desktop-pool and the two password methods) differ
// only in their path, which the recorded calls show.
TEST(SerializedCallbacks, everyMemberSendsItsBufferUnchangedToItsOwnPath)
{
    // Unknown field 1000 holding "abc", its length written in two bytes where
    // one does: any protobuf step on the way would shorten it.
    const std::string request = fromHex("C2 3E 83 00 61 62 63");
    // The same field with its length in one byte.
    const std::string reencoded = fromHex("C2 3E 03 61 62 63");
    google::protobuf::Empty parsed;
    // Confirms that parsing and re-serialising shortens the request, so an unchanged request at
    // the server shows that nothing parsed it on the way.
    ASSERT_TRUE(parsed.ParseFromString(request));
    ASSERT_EQ(toHex(parsed.SerializeAsString()), toHex(reencoded));

    RecordingPaths recorder;
    LocalServer server(&recorder);
    ASSERT_TRUE(server.isRunning());
    for (const SerializedMember &member : serializedMembers()) {
        SCOPED_TRACE(member.path);
        // Counting first lets each iteration check for exactly one new recorded call.
        const size_t before = recorder.calls().size();
        const Outcome outcome = member.call(server.channel(), bufferOf(request));
        ASSERT_TRUE(outcome.status.ok()) << outcome.status.error_message();
        EXPECT_EQ(outcome.completions, 1);
        // The echo was parsed into the typed response, hence re-encoded.
        EXPECT_EQ(toHex(outcome.response), toHex(reencoded));

        const std::vector<RecordingPaths::Call> calls = recorder.calls();
        ASSERT_EQ(calls.size(), before + 1);
        EXPECT_EQ(calls.back().path, member.path);
        // The server must see the original over-long encoding, byte for byte.
        EXPECT_EQ(toHex(calls.back().request), toHex(request));
    }
}

TEST(SerializedCallbacks, zeroByteBufferArrivesAsAnEmptyRequest)
{
    RecordingPaths recorder;
    LocalServer server(&recorder);
    ASSERT_TRUE(server.isRunning());
    // A ByteBuffer built from an empty string must still be valid, or the call would not be a fair
    // test of an empty request.
    const grpc::ByteBuffer empty = bufferOf(std::string());
    ASSERT_TRUE(empty.Valid());

    const Outcome outcome = SERIALIZED(client::ClientCore, WhoAreYou).call(server.channel(), empty);
    ASSERT_TRUE(outcome.status.ok()) << outcome.status.error_message();
    // The echo of an empty request parses into a response that serialises to nothing.
    EXPECT_EQ(outcome.response, "");
    const std::vector<RecordingPaths::Call> calls = recorder.calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].path, "/client.ClientCore/WhoAreYou");
    EXPECT_EQ(calls[0].request, "");
}

TEST(SerializedCallbacks, withNothingListeningEveryCompletionRunsOnceWithAFailure)
{
    // A socket in a directory that does not exist: nothing can listen there.
    const std::shared_ptr<grpc::Channel> channel = grpc::CreateChannel(
            "unix:/nonexistent/halvex/nothing-listens", grpc::InsecureChannelCredentials());
    // With no server reachable, every member must still run its completion exactly once, and with
    // a failed status.
    for (const SerializedMember &member : serializedMembers()) {
        SCOPED_TRACE(member.path);
        // The request content plays no part here, since it is never delivered.
        const Outcome outcome = member.call(channel, bufferOf(fromHex("08 01")));
        EXPECT_FALSE(outcome.status.ok());
        EXPECT_EQ(outcome.completions, 1);
    }
}

} // namespace
