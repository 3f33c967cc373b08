// The client core service's generated stub and service base, over a real
// channel to a server on 127.0.0.1. A table of the stub's unary members,
// checked against the service's descriptor, and the descriptor itself drive
// the tests, so that one test body covers every method.

#include "client/client_core.grpc.pb.h"
#include "common/common_core.grpc.pb.h"
#include "service_test_support.h"

#include <google/protobuf/descriptor.h>
#include <grpcpp/grpcpp.h>
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <vector>

namespace {

using google::protobuf::Descriptor;
using google::protobuf::MethodDescriptor;
using google::protobuf::ServiceDescriptor;
using client::ClientCore;
using Stub = ClientCore::Stub;
using StubCallbacks = class ClientCore::Stub::async;
using HelpFrame = client::onekeyHelpUploadReq;
using HelpAnswer = client::onekeyHelpUploadResp;

const ServiceDescriptor *clientCore()
{
    return google::protobuf::DescriptorPool::generated_pool()->FindServiceByName(
            "client.ClientCore");
}

// Builds the path the server routes on; "Login" gives "/client.ClientCore/Login".
std::string pathOf(const std::string &method)
{
    return "/client.ClientCore/" + method;
}

// A field that no request or response type declares: both sides keep it as
// an unknown field, so it shows whether a request arrived whole.
std::string stamp()
{
    return std::string("\xc0\x3e\x2a", 3); // field 1000, varint 42
}

// A serialised request on a path given as text, past the generated stub.
grpc::Status callSerialized(const std::shared_ptr<grpc::Channel> &channel, const std::string &path,
                            const std::string &request, std::string *response)
{
    grpc::ByteBuffer answer;
    // The request goes out as a ByteBuffer, so its bytes reach the server without being parsed on
    // the client, and the answer comes back unparsed too.
    const grpc::Status status = callPath(channel, path, bufferOf(request), &answer);
    *response = bytesOf(answer);
    return status;
}

// The ok flag of the next event, which must be the expected tag's.
bool awaitTag(grpc::CompletionQueue *queue, void *expected)
{
    void *tag = nullptr;
    bool ok = false;
    // Next returns false only once the queue is shut down; each caller keeps one operation
    // outstanding, so any other tag means an unexpected event.
    EXPECT_TRUE(queue->Next(&tag, &ok));
    EXPECT_EQ(tag, expected);
    return ok;
}

void drain(grpc::CompletionQueue *queue)
{
    // A completion queue may be destroyed only after Next has returned false, which happens after
    // Shutdown once every pending event has been taken.
    queue->Shutdown();
    void *tag = nullptr;
    bool ok = false;
    while (queue->Next(&tag, &ok)) { }
}

// Pairs a style with the label shown in SCOPED_TRACE output.
template<typename Style>
struct Named {
    Style style;
    const char *name;
};

// Blocking uses the synchronous member, Started the Async member that begins at once, Prepared the
// PrepareAsync member that waits for StartCall, Callback the async() member with a typed request,
// and SerializedCallback the same member given a ByteBuffer.
enum class CallStyle { Blocking, Started, Prepared, Callback, SerializedCallback };
const Named<CallStyle> everyCallStyle[] = {
    { CallStyle::Blocking, "blocking" },
    { CallStyle::Started, "started" },
    { CallStyle::Prepared, "prepared" },
    { CallStyle::Callback, "callback" },
    { CallStyle::SerializedCallback, "callback with a serialised request" },
};

// A unary method as the stub offers it. Requests and responses pass as their
// serialised bytes, so that one test body serves every method.
struct UnaryMember {
    std::string method;
    // The C++ request and response types, compared with the service descriptor so that a table
    // entry bound to the wrong method is caught.
    const Descriptor *request;
    const Descriptor *response;
    std::function<grpc::Status(Stub *, CallStyle, grpc::ClientContext *,
                               const std::string &request, std::string *response)>
            call;
};

template<typename Response>
using ResponseReader = std::unique_ptr<grpc::ClientAsyncResponseReader<Response>>;

// Takes the five stub members of one method as pointers to members, so a member with other types
// fails to compile, and wraps them in one closure that picks a member by style.
template<typename Request, typename Response>
UnaryMember unaryMember(
        const char *method,
        grpc::Status (Stub::*blocking)(grpc::ClientContext *, const Request &, Response *),
        ResponseReader<Response> (Stub::*started)(grpc::ClientContext *, const Request &,
                                                  grpc::CompletionQueue *),
        ResponseReader<Response> (Stub::*prepared)(grpc::ClientContext *, const Request &,
                                                   grpc::CompletionQueue *),
        void (StubCallbacks::*callback)(grpc::ClientContext *, const Request *, Response *,
                                        std::function<void(grpc::Status)>),
        void (StubCallbacks::*serialized)(grpc::ClientContext *, const grpc::ByteBuffer *,
                                          Response *, std::function<void(grpc::Status)>))
{
    // Captured by value, so the closure outlives this call; each call parses the request bytes
    // into the method's own type first.
    auto call = [=](Stub *stub, CallStyle style, grpc::ClientContext *context,
                    const std::string &requestBytes, std::string *responseBytes) {
        Request request;
        // An empty string parses to an empty message, which is what the routing test sends.
        EXPECT_TRUE(request.ParseFromString(requestBytes));
        Response response;
        grpc::Status status;
        switch (style) {
        case CallStyle::Blocking:
            status = (stub->*blocking)(context, request, &response);
            break;
        case CallStyle::Started:
        case CallStyle::Prepared: {
            // A fresh queue per call, drained before it is destroyed at the end of the case.
            grpc::CompletionQueue queue;
            ResponseReader<Response> reader = style == CallStyle::Started
                    ? (stub->*started)(context, request, &queue)
                    : (stub->*prepared)(context, request, &queue);
            // Only the prepared reader needs StartCall; the started one began when it was created.
            if (style == CallStyle::Prepared)
                reader->StartCall();
            // The response's address serves as the tag, so awaitTag can check that the event is
            // this Finish; Finish reports ok even when the status is an error.
            reader->Finish(&response, &status, &response);
            EXPECT_TRUE(awaitTag(&queue, &response));
            drain(&queue);
            break;
        }
        case CallStyle::Callback:
        case CallStyle::SerializedCallback: {
            // The completion may run on a library thread; the promise lets this thread wait for
            // it, and the locals it refers to stay alive until get returns.
            std::promise<grpc::Status> done;
            auto completion = [&done](grpc::Status result) { done.set_value(result); };
            const grpc::ByteBuffer buffer = bufferOf(requestBytes);
            if (style == CallStyle::Callback)
                (stub->async()->*callback)(context, &request, &response, completion);
            else
                (stub->async()->*serialized)(context, &buffer, &response, completion);
            status = done.get_future().get();
            break;
        }
        }
        // Response bytes are written only on success, so a failed call leaves the caller's string
        // as it was.
        if (status.ok())
            *responseBytes = response.SerializeAsString();
        return status;
    };
    return { method, Request::descriptor(), Response::descriptor(), call };
}

// The callback and serialised callback are overloads of one async() name, told apart by the
// parameter types unaryMember expects.
#define UNARY_MEMBER(method)                                                                  \
    unaryMember(#method, &Stub::method, &Stub::Async##method, &Stub::PrepareAsync##method,  \
                &StubCallbacks::method, &StubCallbacks::method)

// Listed in descriptor order: stubMembersFollowTheMethodTable compares entry by entry, so a new
// unary method goes in at its place in the service. Built once on first use.
const std::vector<UnaryMember> &unaryMembers()
{
    static const std::vector<UnaryMember> members = {
        UNARY_MEMBER(ApplyForDeviceInfo),
        UNARY_MEMBER(ApplyForEmailInfo),
        UNARY_MEMBER(ApplyForVm),
        UNARY_MEMBER(ClientReleasePassword),
        UNARY_MEMBER(Heartbeat),
        UNARY_MEMBER(Login),
        UNARY_MEMBER(ModifyPassword),
        UNARY_MEMBER(CheckPassword),
        UNARY_MEMBER(ModifyVmName),
        UNARY_MEMBER(OperateForVm),
        UNARY_MEMBER(RecoverVm),
        UNARY_MEMBER(RegisterDevice),
        UNARY_MEMBER(queryVoiRunningMode),
        UNARY_MEMBER(ReportSuccess),
        UNARY_MEMBER(Snapshot),
        UNARY_MEMBER(Upgrade),
        UNARY_MEMBER(USBNotify),
        UNARY_MEMBER(GetDesktopPoolById),
        UNARY_MEMBER(GetPelloranDesktopPoolById),
        UNARY_MEMBER(GetTemplatesOrIsos),
        UNARY_MEMBER(SaveTemplateInfo),
        UNARY_MEMBER(queryNextCloudInfo),
        UNARY_MEMBER(queryDeviceConfigInfo),
        UNARY_MEMBER(onekeyHelp),
        UNARY_MEMBER(sendExchangeDataToGuest),
        UNARY_MEMBER(saveVoiInfo),
        UNARY_MEMBER(loadVoiInfo),
        UNARY_MEMBER(GetRemoteAppList),
        UNARY_MEMBER(getConnectAppInfo),
        UNARY_MEMBER(adminLogin),
        UNARY_MEMBER(queryVoiImage),
        UNARY_MEMBER(queryAgentUseControllerIp),
        UNARY_MEMBER(WhoAreYou),
        UNARY_MEMBER(QueryNodes),
        UNARY_MEMBER(queryTerminalType),
        UNARY_MEMBER(queryAuthStrategy),
        UNARY_MEMBER(queryIndividualConfig),
        UNARY_MEMBER(querySaasAppList),
        UNARY_MEMBER(querySaasApp),
        UNARY_MEMBER(samlSSO),
        UNARY_MEMBER(queryShareTerminalInfo),
        UNARY_MEMBER(registerShareTerminal),
        UNARY_MEMBER(transferDesktopToShareTerminal),
        UNARY_MEMBER(LoginCorvelleOnShareTerminal),
        UNARY_MEMBER(queryVmDetailInfo),
        UNARY_MEMBER(querySSOConfig),
        UNARY_MEMBER(webAppSetSave),
        UNARY_MEMBER(reportRedirectStatus),
        UNARY_MEMBER(getLdapConf),
        UNARY_MEMBER(getComputerGroupList),
        UNARY_MEMBER(getQuantumEncryptEnable),
        UNARY_MEMBER(confirmQuantumBind),
        UNARY_MEMBER(getLoginConfig),
        UNARY_MEMBER(getCode),
        UNARY_MEMBER(CheckAndSaveLdapPassword),
        UNARY_MEMBER(CheckTmpStorageSize),
        UNARY_MEMBER(queryJitGwRandom),
        UNARY_MEMBER(authenticate),
    };
    return members;
}

const UnaryMember &memberOf(const std::string &method)
{
    // Linear search of the table by method name.
    for (const UnaryMember &member : unaryMembers()) {
        if (member.method == method)
            return member;
    }
    std::abort(); // a typo in a test
}

// Entry points of the client-streaming upload: the synchronous writer, the Async and PrepareAsync
// writers on a completion queue, and a ClientWriteReactor.
enum class UploadStyle { Blocking, Started, Prepared, Reactor };
const Named<UploadStyle> everyUploadStyle[] = {
    { UploadStyle::Blocking, "blocking writer" },
    { UploadStyle::Started, "started writer" },
    { UploadStyle::Prepared, "prepared writer" },
    { UploadStyle::Reactor, "writer reactor" },
};

// Writes the frames one at a time; a frame and the close issued before the
// start are held until the call starts.
class Uploader final : public grpc::ClientWriteReactor<HelpFrame>
{
public:
    // Order matters: the reactor is bound to the call first, then the first write or the
    // half-close is queued, then StartCall releases it. With no frames the first writeNext goes
    // straight to StartWritesDone.
    Uploader(Stub *stub, grpc::ClientContext *context, HelpAnswer *answer,
             const std::vector<HelpFrame> &frames)
        : m_frames(frames)
    {
        stub->async()->onekeyHelpUseGateway(context, answer, this);
        writeNext();
        StartCall();
    }

    // Blocks until OnDone; the object must stay alive until then, since the library calls back
    // into it.
    grpc::Status status() { return m_done.get_future().get(); }

    void OnWriteDone(bool ok) override
    {
        // A failed write stops the sending; the call still ends through OnDone with the server's
        // status.
        if (ok)
            writeNext();
    }
    void OnDone(const grpc::Status &status) override { m_done.set_value(status); }

private:
    void writeNext()
    {
        if (m_next < m_frames.size())
            StartWrite(&m_frames[m_next++]);
        else
            StartWritesDone();
    }

    // Held by reference, so the vector passed in must outlive the call.
    const std::vector<HelpFrame> &m_frames;
    size_t m_next = 0;
    std::promise<grpc::Status> m_done;
};

// Each write is awaited before the next, as an async writer allows one outstanding write; a failed
// write stops the sending, and the status comes from Finish.
grpc::Status writeFrames(grpc::ClientAsyncWriter<HelpFrame> *writer, grpc::CompletionQueue *queue,
                         const std::vector<HelpFrame> &frames)
{
    for (const HelpFrame &frame : frames) {
        writer->Write(frame, writer);
        if (!awaitTag(queue, writer))
            break;
    }
    writer->WritesDone(writer);
    awaitTag(queue, writer);
    grpc::Status status;
    // &status serves as the Finish tag, distinct from the writer tag used for writes and the
    // half-close.
    writer->Finish(&status, &status);
    EXPECT_TRUE(awaitTag(queue, &status));
    return status;
}

grpc::Status upload(Stub *stub, UploadStyle style, grpc::ClientContext *context,
                    const std::vector<HelpFrame> &frames, HelpAnswer *answer)
{
    switch (style) {
    case UploadStyle::Blocking: {
        std::unique_ptr<grpc::ClientWriter<HelpFrame>> writer =
                stub->onekeyHelpUseGateway(context, answer);
        for (const HelpFrame &frame : frames) {
            // Write returns false once the stream is closed, for example after the server refused
            // the call; the loop stops there.
            if (!writer->Write(frame))
                break;
        }
        writer->WritesDone();
        return writer->Finish();
    }
    case UploadStyle::Started:
    case UploadStyle::Prepared: {
        grpc::CompletionQueue queue;
        std::unique_ptr<grpc::ClientAsyncWriter<HelpFrame>> writer;
        if (style == UploadStyle::Started) {
            // The queue's own address is the start tag here and in StartCall below, so the
            // following awaitTag waits for the call to start.
            writer = stub->AsynconekeyHelpUseGateway(context, answer, &queue, &queue);
        } else {
            writer = stub->PrepareAsynconekeyHelpUseGateway(context, answer, &queue);
            writer->StartCall(&queue);
        }
        awaitTag(&queue, &queue);
        const grpc::Status status = writeFrames(writer.get(), &queue, frames);
        drain(&queue);
        return status;
    }
    case UploadStyle::Reactor:
        return Uploader(stub, context, answer, frames).status();
    }
    return grpc::Status::CANCELLED;
}

// Metadata first, then three content frames, one of them holding bytes 0x00 0x01, so unusual bytes
// must cross intact.
std::vector<HelpFrame> helpFrames()
{
    std::vector<HelpFrame> frames(4);
    client::onekeyHelpUploadReqMeta *meta = frames[0].mutable_onekeyhelpuploadreqmeta();
    meta->set_taskid(7);
    meta->set_filename("help.tar");
    frames[1].set_content(std::string("\x00\x01", 2));
    frames[2].set_content("\xff");
    frames[3].set_content("end");
    return frames;
}

// Answers one method of each pair that shares its request and response
// types with another, with the unknown fields of the request, and the help
// upload with the number of frames.
class AnsweringService final : public ClientCore::Service
{
public:
    grpc::Status CheckPassword(grpc::ServerContext *, const client::CheckPasswordReq *request,
                               client::CheckPasswordResp *response) override
    {
        return answer("CheckPassword", *request, response);
    }
    grpc::Status GetPelloranDesktopPoolById(grpc::ServerContext *,
                                            const client::DeskTopPoolReq *request,
                                            client::DeskTopPoolResp *response) override
    {
        return answer("GetPelloranDesktopPoolById", *request, response);
    }
    grpc::Status onekeyHelpUseGateway(grpc::ServerContext *,
                                      grpc::ServerReader<HelpFrame> *reader,
                                      HelpAnswer *response) override
    {
        // The serialised frames concatenated, compared in the test with those sent; the answer's
        // code is the frame count.
        std::string upload;
        HelpFrame frame;
        int frames = 0;
        while (reader->Read(&frame)) {
            ++frames;
            upload += frame.SerializeAsString();
        }
        response->set_code(frames);
        // Handlers may run on several server threads, so the shared records are guarded by
        // m_mutex.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_uploads.push_back(upload);
        return grpc::Status::OK;
    }

    int calls(const std::string &method)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // operator[] inserts 0 for a method never called, so an unknown name reads as zero calls.
        return m_calls[method];
    }
    std::vector<std::string> uploads()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_uploads;
    }

private:
    // Copies the request's unknown fields into the response, so a stamp sent by the client comes
    // back only if the request arrived whole at this override; each call is counted per method.
    grpc::Status answer(const std::string &method, const google::protobuf::Message &request,
                        google::protobuf::Message *response)
    {
        response->GetReflection()->MutableUnknownFields(response)->MergeFrom(
                request.GetReflection()->GetUnknownFields(request));
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_calls[method];
        return grpc::Status::OK;
    }

    std::mutex m_mutex;
    std::map<std::string, int> m_calls;
    std::vector<std::string> m_uploads;
};

TEST(ClientCoreService, stubMembersFollowTheMethodTable)
{
    const ServiceDescriptor *service = clientCore();
    ASSERT_TRUE(service);
    EXPECT_EQ(ClientCore::service_full_name(), service->full_name());
    // 58 unary methods in the member table plus one client-streaming upload; a change to the
    // service must change this count and the table together.
    ASSERT_EQ(service->method_count(), 59);

    std::vector<const MethodDescriptor *> unary;
    std::vector<std::string> streaming;
    for (int i = 0; i < service->method_count(); ++i) {
        const MethodDescriptor *method = service->method(i);
        // No method streams responses, so the member table and the upload helpers cover every
        // shape.
        EXPECT_FALSE(method->server_streaming()) << method->name();
        if (method->client_streaming())
            streaming.push_back(method->name());
        else
            unary.push_back(method);
    }
    EXPECT_EQ(streaming, std::vector<std::string> { "onekeyHelpUseGateway" });

    const std::vector<UnaryMember> &members = unaryMembers();
    ASSERT_EQ(members.size(), unary.size());
    for (size_t i = 0; i < members.size(); ++i) {
        SCOPED_TRACE(members[i].method);
        // Comparing descriptor pointers works because both come from the one generated pool.
        EXPECT_EQ(members[i].method, unary[i]->name());
        EXPECT_EQ(members[i].request, unary[i]->input_type());
        EXPECT_EQ(members[i].response, unary[i]->output_type());
    }
    EXPECT_EQ(HelpFrame::descriptor(), service->FindMethodByName("onekeyHelpUseGateway")->input_type());
    EXPECT_EQ(HelpAnswer::descriptor(), service->FindMethodByName("onekeyHelpUseGateway")->output_type());
}

TEST(ClientCoreService, callbackMembersBelongToTheirStub)
{
    // A server for another service is enough here, since no call is made.
    common::CommonCore::Service stranger;
    LocalServer server(&stranger);
    std::unique_ptr<Stub> first = ClientCore::NewStub(server.channel());
    std::unique_ptr<Stub> second = ClientCore::NewStub(server.channel(), grpc::StubOptions("x"));
    ASSERT_TRUE(first->async());
    // The async() object belongs to its stub: the same pointer on every call, experimental_async
    // returns it too, and another stub has its own.
    EXPECT_EQ(first->async(), first->async());
    EXPECT_EQ(first->experimental_async(), first->async());
    EXPECT_NE(first->async(), second->async());
}

// A server with the service base as it is, no method overridden.
class BareClientCore : public testing::Test
{
protected:
    // Fails the test before any call if the server could not bind a port.
    void SetUp() override { ASSERT_TRUE(server.isRunning()); }

    ClientCore::Service bare;
    // Declared after bare, so the service exists before the server registers it, and the server is
    // destroyed first.
    LocalServer server { &bare };
};

TEST_F(BareClientCore, answersUnimplementedForEveryMethod)
{
    const ServiceDescriptor *service = clientCore();
    ASSERT_TRUE(service);
    for (int i = 0; i < service->method_count(); ++i) {
        const std::string path = pathOf(service->method(i)->name());
        SCOPED_TRACE(path);
        // The sentinel shows that callSerialized overwrites the response with the empty answer of
        // a failed call.
        std::string response = "untouched";
        expectUnimplemented(callSerialized(server.channel(), path, stamp(), &response));
        EXPECT_EQ(response, "");
    }
}

TEST(ClientCoreService, everyStubMemberCallsItsOwnPath)
{
    common::CommonCore::Service stranger; // routes none of the client core's paths
    LocalServer server(&stranger);
    ASSERT_TRUE(server.isRunning());
    std::unique_ptr<Stub> stub = ClientCore::NewStub(server.channel());

    for (const UnaryMember &member : unaryMembers()) {
        for (const Named<CallStyle> &style : everyCallStyle) {
            SCOPED_TRACE(member.method + " " + style.name);
            grpc::ClientContext context;
            limit(&context);
            std::string response;
            const grpc::Status status =
                    member.call(stub.get(), style.style, &context, std::string(), &response);
            // NOT_FOUND with the path as message shows the request reached the fallback under this
            // member's own path, not another method's.
            EXPECT_EQ(status.error_code(), grpc::StatusCode::NOT_FOUND);
            EXPECT_EQ(status.error_message(), pathOf(member.method));
        }
    }
    for (const Named<UploadStyle> &style : everyUploadStyle) {
        SCOPED_TRACE(style.name);
        grpc::ClientContext context;
        limit(&context);
        HelpAnswer answer;
        const grpc::Status status =
                upload(stub.get(), style.style, &context, helpFrames(), &answer);
        EXPECT_EQ(status.error_code(), grpc::StatusCode::NOT_FOUND);
        EXPECT_EQ(status.error_message(), pathOf("onekeyHelpUseGateway"));
    }
}

TEST(ClientCoreService, overrideIsReachedThroughEveryCallStyleAndNotThroughItsTwin)
{
    AnsweringService service;
    LocalServer server(&service);
    ASSERT_TRUE(server.isRunning());
    std::unique_ptr<Stub> stub = ClientCore::NewStub(server.channel());

    const std::pair<const char *, const char *> twins[] = {
        { "CheckPassword", "CheckAndSaveLdapPassword" },
        { "GetPelloranDesktopPoolById", "GetDesktopPoolById" },
    };
    for (const auto &[answered, twin] : twins) {
        for (const Named<CallStyle> &style : everyCallStyle) {
            SCOPED_TRACE(std::string(answered) + " " + style.name);
            grpc::ClientContext context;
            limit(&context);
            std::string response;
            // An empty request would not tell a whole request from a dropped one; the stamp must
            // come back.
            ASSERT_TRUE(memberOf(answered)
                                .call(stub.get(), style.style, &context, stamp(), &response)
                                .ok());
            // The echoed stamp shows the request arrived unchanged and was answered by the
            // override.
            EXPECT_EQ(response, stamp());

            grpc::ClientContext twinContext;
            limit(&twinContext);
            // The twin shares request and response types, so a stub member wired to the wrong path
            // would reach the override; UNIMPLEMENTED shows it reached the bare base.
            expectUnimplemented(memberOf(twin).call(stub.get(), style.style, &twinContext,
                                                       stamp(), &response));
        }
        // Each of the five call styles reached the override once; twin calls are never counted.
        EXPECT_EQ(service.calls(answered), 5);
    }
}

TEST(ClientCoreService, helpUploadDeliversEveryFrameBeforeTheAnswer)
{
    AnsweringService service;
    LocalServer server(&service);
    ASSERT_TRUE(server.isRunning());
    std::unique_ptr<Stub> stub = ClientCore::NewStub(server.channel());

    std::string sent;
    for (const HelpFrame &frame : helpFrames())
        sent += frame.SerializeAsString();
    // Both four frames and none, in each style; the empty upload checks that a half-close alone
    // completes the call.
    for (const std::vector<HelpFrame> &frames : { helpFrames(), std::vector<HelpFrame>() }) {
        for (const Named<UploadStyle> &style : everyUploadStyle) {
            SCOPED_TRACE(std::string(style.name) + " of " + std::to_string(frames.size()));
            grpc::ClientContext context;
            limit(&context);
            HelpAnswer answer;
            // -1 can match the expected count only if an answer is received and parsed into it.
            answer.set_code(-1);
            ASSERT_TRUE(upload(stub.get(), style.style, &context, frames, &answer).ok());
            EXPECT_EQ(answer.code(), static_cast<int>(frames.size()));
            ASSERT_FALSE(service.uploads().empty());
            EXPECT_EQ(service.uploads().back(), frames.empty() ? std::string() : sent);
        }
    }
    // Two frame sets times four styles, one recorded upload each.
    EXPECT_EQ(service.uploads().size(), 8u);
}

TEST_F(BareClientCore, refusesTheUploadInEveryStyle)
{
    std::unique_ptr<Stub> stub = ClientCore::NewStub(server.channel());

    for (const Named<UploadStyle> &style : everyUploadStyle) {
        SCOPED_TRACE(style.name);
        grpc::ClientContext context;
        limit(&context);
        HelpAnswer answer;
        // 3 must survive: a refused call leaves the client's answer as it was set.
        answer.set_code(3);
        expectUnimplemented(upload(stub.get(), style.style, &context, helpFrames(), &answer));
        EXPECT_EQ(answer.code(), 3);
    }
}

TEST_F(BareClientCore, pathInAnotherCaseReachesNoMethod)
{
    const ServiceDescriptor *service = clientCore();
    ASSERT_TRUE(service);
    for (int i = 0; i < service->method_count(); ++i) {
        std::string flipped = service->method(i)->name();
        // Flips only the first letter's case, so Login becomes login; the assertion below confirms
        // no real method has that name.
        flipped[0] = std::isupper(static_cast<unsigned char>(flipped[0]))
                ? std::tolower(static_cast<unsigned char>(flipped[0]))
                : std::toupper(static_cast<unsigned char>(flipped[0]));
        ASSERT_FALSE(service->FindMethodByName(flipped));
        // Paths that differ only in the case of the method, the service or the package must all
        // fall through to the fallback, so routing compares paths exactly.
        for (const std::string &path : { pathOf(flipped),
                                         "/client.clientcore/" + service->method(i)->name(),
                                         "/Client.ClientCore/" + service->method(i)->name() }) {
            SCOPED_TRACE(path);
            const grpc::Status status = callPath(server.channel(), path);
            EXPECT_EQ(status.error_code(), grpc::StatusCode::NOT_FOUND);
            EXPECT_EQ(status.error_message(), path);
        }
    }
}

} // namespace
