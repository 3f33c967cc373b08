// The client stream's generated stub and service base: frames both ways over
// a real channel to a server on 127.0.0.1.

#include "client/client_stream.grpc.pb.h"
#include "proto_test_support.h"
#include "service_test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <future>
#include <vector>

namespace {

using Frame = common::StreamMessage;

Frame frame(int messageId, const std::string &content)
{
    Frame message;
    message.set_messageid(messageId);
    message.set_content(content);
    return message;
}

// What the client sends; the contents are bytes, not text.
std::vector<Frame> outgoing()
{
    // The first string is built with an explicit length of 3 so its zero byte is kept; a plain
    // literal would stop at that byte.
    return { frame(client::REQ_HALDOR_KEEP_ALIVE_MESSAGE, std::string("\xFF\x00k", 3)),
             frame(client::REQ_HALDOR_LOG_OFF, ""),
             frame(client::REQ_HALDOR_TERMINAL_SHUTDOWN, "\x08\x07") };
}

std::string describe(const Frame &message)
{
    // Showing contents in hex keeps bytes such as zero and 0xFF comparable as text in the
    // expectations.
    return std::to_string(message.messageid()) + " [" + toHex(message.content()) + "]";
}

// Each frame comes back with the next identifier; when the client has sent
// its last one, a closing frame counts them.
std::vector<std::string> expectedReplies()
{
    std::vector<std::string> replies;
    for (const Frame &sent : outgoing())
        replies.push_back(describe(frame(sent.messageid() + 1, sent.content())));
    // The closing frame carries the number of frames sent as its identifier (3 here) and empty
    // content.
    replies.push_back(describe(frame(int(outgoing().size()), "")));
    return replies;
}

class EchoService final : public client::ClientStream::Service
{
public:
    grpc::Status ClientStream(grpc::ServerContext *,
                              grpc::ServerReaderWriter<Frame, Frame> *stream) override
    {
        // Counts streams that reach the handler, so tests can check how many calls were routed
        // here.
        ++streams;
        Frame received;
        int count = 0;
        // Read returns false once the client has half-closed, which ends the echo loop.
        while (stream->Read(&received)) {
            ++count;
            // A failed write means the client can no longer receive, so the stream ends with
            // ABORTED instead of reading on.
            if (!stream->Write(frame(received.messageid() + 1, received.content())))
                return grpc::Status(grpc::StatusCode::ABORTED, "reply lost");
        }
        // This closing frame is only sent after the client half-closes; whether it was written is
        // not checked.
        stream->Write(frame(count, ""));
        return grpc::Status::OK;
    }

    // Atomic because the handler runs on a server thread while the test thread reads the count.
    std::atomic<int> streams { 0 };
};

grpc::Status talkBlocking(client::ClientStream::Stub &stub, std::vector<std::string> *replies)
{
    grpc::ClientContext context;
    limit(&context);
    std::unique_ptr<grpc::ClientReaderWriter<Frame, Frame>> stream = stub.ClientStream(&context);
    Frame reply;
    for (const Frame &sent : outgoing()) {
        // Lockstep exchange: each write waits for its echo before the next; on a failed write or
        // read it stops early, and anything still arriving is gathered below.
        if (!stream->Write(sent) || !stream->Read(&reply))
            break;
        replies->push_back(describe(reply));
    }
    // Half-closing lets the server's read loop end, so it sends the closing count frame.
    stream->WritesDone();
    while (stream->Read(&reply))
        replies->push_back(describe(reply));
    // Finish is called after every read has drained and returns the server's status.
    return stream->Finish();
}

void *tag(std::intptr_t step)
{
    // Tags are small integers cast to pointers, compared only for identity and never dereferenced.
    return reinterpret_cast<void *>(step);
}

// The outcome of the next event, which must be the one of the step given.
bool nextEvent(grpc::CompletionQueue *queue, std::intptr_t step)
{
    void *reported = nullptr;
    bool ok = false;
    // Callers start one operation at a time, so the next event must carry this step's tag.
    EXPECT_TRUE(queue->Next(&reported, &ok));
    EXPECT_EQ(reported, tag(step));
    return ok;
}

// Writes the frames one after the other while a read is always pending.
class Conversation final : public grpc::ClientBidiReactor<Frame, Frame>
{
public:
    // The reactor is bound to the call, the first read and first write are queued, and only then
    // does StartCall launch everything queued.
    explicit Conversation(client::ClientStream::Stub &stub) : m_outgoing(outgoing())
    {
        limit(&m_context);
        stub.async()->ClientStream(&m_context, this);
        StartRead(&m_reply);
        StartWrite(&m_outgoing[0]);
        StartCall();
    }

    void OnWriteDone(bool ok) override
    {
        // After a successful write the next frame follows; after the last one, or on failure, the
        // client half-closes.
        if (ok && ++m_written < m_outgoing.size())
            StartWrite(&m_outgoing[m_written]);
        else
            StartWritesDone();
    }
    void OnReadDone(bool ok) override
    {
        // A failed read means the server has finished sending; no new read is started, and OnDone
        // follows.
        if (!ok)
            return;
        m_replies.push_back(describe(m_reply));
        StartRead(&m_reply);
    }
    // OnDone is the reactor's last callback, so fulfilling the promise here releases finish() only
    // when nothing more will touch the object.
    void OnDone(const grpc::Status &status) override { m_done.set_value(status); }

    // Blocks until the stream has ended.
    grpc::Status finish() { return m_done.get_future().get(); }
    const std::vector<std::string> &replies() const { return m_replies; }

private:
    grpc::ClientContext m_context;
    std::vector<Frame> m_outgoing;
    // Index of the frame being written, advanced only in OnWriteDone.
    std::size_t m_written = 0;
    Frame m_reply;
    std::vector<std::string> m_replies;
    std::promise<grpc::Status> m_done;
};

class ClientStreamEcho : public testing::Test
{
protected:
    EchoService service;
    LocalServer server { &service };
    // Members initialise in declaration order: the service, then the server that uses it, then the
    // stub on the server's channel.
    std::unique_ptr<client::ClientStream::Stub> stub = client::ClientStream::NewStub(server.channel());
};

TEST(ClientStreamService, bareBaseEndsTheStreamUnimplementedWithoutAFrame)
{
    client::ClientStream::Service bare;
    LocalServer server(&bare);
    ASSERT_TRUE(server.isRunning());
    std::unique_ptr<client::ClientStream::Stub> stub = client::ClientStream::NewStub(server.channel());

    grpc::ClientContext context;
    limit(&context);
    std::unique_ptr<grpc::ClientReaderWriter<Frame, Frame>> stream = stub->ClientStream(&context);
    Frame reply;
    // The bare base answers unimplemented without sending a frame, so the very first read fails.
    EXPECT_FALSE(stream->Read(&reply));
    expectUnimplemented(stream->Finish());
}

TEST_F(ClientStreamEcho, blockingStreamExchangesFramesBothWaysAndCloses)
{
    ASSERT_TRUE(server.isRunning());
    // The options only name the calls in statistics.
    stub = client::ClientStream::NewStub(server.channel(), grpc::StubOptions("stream"));

    std::vector<std::string> replies;
    EXPECT_TRUE(talkBlocking(*stub, &replies).ok());
    EXPECT_EQ(replies, expectedReplies());
    EXPECT_EQ(service.streams, 1);
}

TEST_F(ClientStreamEcho, completionQueueStreamStartedAtOnceOrLater)
{
    ASSERT_TRUE(server.isRunning());

    // Both ways of starting an async call are tried: AsyncClientStream starts at once, while the
    // prepared stream waits for StartCall; either way tag 1 reports the start.
    for (const bool prepared : { false, true }) {
        SCOPED_TRACE(prepared ? "prepared" : "started at once");
        grpc::CompletionQueue queue;
        grpc::ClientContext context;
        limit(&context);
        std::unique_ptr<grpc::ClientAsyncReaderWriter<Frame, Frame>> stream;
        if (prepared) {
            stream = stub->PrepareAsyncClientStream(&context, &queue);
            stream->StartCall(tag(1));
        } else {
            stream = stub->AsyncClientStream(&context, &queue, tag(1));
        }
        ASSERT_TRUE(nextEvent(&queue, 1));

        std::vector<std::string> replies;
        Frame reply;
        for (const Frame &sent : outgoing()) {
            stream->Write(sent, tag(2));
            // Each operation is awaited before the next begins, so at most one write and one read
            // are outstanding at any time.
            ASSERT_TRUE(nextEvent(&queue, 2));
            stream->Read(&reply, tag(3));
            ASSERT_TRUE(nextEvent(&queue, 3));
            replies.push_back(describe(reply));
        }
        stream->WritesDone(tag(4));
        ASSERT_TRUE(nextEvent(&queue, 4));
        for (;;) {
            // After the half-close the first read gets the closing count frame and the next one
            // fails, ending the loop.
            stream->Read(&reply, tag(5));
            if (!nextEvent(&queue, 5))
                break;
            replies.push_back(describe(reply));
        }
        grpc::Status status;
        stream->Finish(&status, tag(6));
        ASSERT_TRUE(nextEvent(&queue, 6));
        EXPECT_TRUE(status.ok());
        EXPECT_EQ(replies, expectedReplies());

        // After Shutdown the queue is drained until Next returns false, before it goes out of
        // scope.
        queue.Shutdown();
        void *ignored = nullptr;
        bool ok = false;
        while (queue.Next(&ignored, &ok)) {
        }
    }
    // One stream per loop pass, so two in all.
    EXPECT_EQ(service.streams, 2);
}

TEST_F(ClientStreamEcho, reactorExchangesFramesBothWaysAndCloses)
{
    ASSERT_TRUE(server.isRunning());

    Conversation conversation(*stub);
    EXPECT_TRUE(conversation.finish().ok());
    EXPECT_EQ(conversation.replies(), expectedReplies());
    EXPECT_EQ(service.streams, 1);
}

TEST_F(ClientStreamEcho, pathInAnotherCaseReachesNoStream)
{
    ASSERT_TRUE(server.isRunning());

    // Method paths are matched with their exact case, so none of these variants reaches the
    // handler.
    expectUnrouted(server.channel(), { "/client.ClientStream/clientStream",
                                       "/client.clientstream/ClientStream",
                                       "/Client.ClientStream/ClientStream",
                                       "/client.CLIENTSTREAM/CLIENTSTREAM" });
    EXPECT_EQ(service.streams, 0);

    std::vector<std::string> replies;
    // The stub's correctly cased path still reaches the handler afterwards.
    EXPECT_TRUE(talkBlocking(*stub, &replies).ok());
    EXPECT_EQ(service.streams, 1);
}

} // namespace
