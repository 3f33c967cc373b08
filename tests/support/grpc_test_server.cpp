/*
 * Runs an in-process gRPC server for tests. The constructor builds it with plain or TLS
 * credentials and one of five behaviours. Three of them register WhoAreYouService, which stores
 * each call's remaining deadline in an atomic that lastCallTimeLeft reads. The other two register
 * the generated base service or only a generic service. stop(), which the destructor also runs,
 * shuts the server down and waits before releasing it.
 */
#include "grpc_test_server.h"

#include "test_certificate.h"

#include "client/client_core.grpc.pb.h"

#include <grpcpp/security/server_credentials.h>
#include <grpcpp/server.h>
#include <grpcpp/server_builder.h>

#include <chrono>

const QString GrpcTestServer::serverName = QStringLiteral("halvex test server");
const QString GrpcTestServer::errorMessageEn = QStringLiteral("this terminal is not registered");
const QString GrpcTestServer::errorMessageZh = QStringLiteral("此终端未注册");

namespace {

// Holds the call open until the client or the server's shutdown cancels it.
class SilentReactor : public grpc::ServerUnaryReactor
{
public:
    // Finishing with CANCELLED lets gRPC complete the call and then call OnDone.
    void OnCancel() override { Finish(grpc::Status::CANCELLED); }
    // Each reactor is made with new in WhoAreYou and owns itself, so it frees itself once gRPC
    // reports the call done.
    void OnDone() override { delete this; }
};

class WhoAreYouService : public client::ClientCore::CallbackService
{
public:
    WhoAreYouService(GrpcTestServer::Behaviour behaviour, std::atomic<qint64> *timeLeftMsecs)
        : m_behaviour(behaviour)
        , m_timeLeftMsecs(timeLeftMsecs)
    {
    }

    grpc::ServerUnaryReactor *WhoAreYou(grpc::CallbackServerContext *context,
                                        const google::protobuf::Empty *,
                                        client::WhoAreYouReply *reply) override
    {
        *m_timeLeftMsecs = std::chrono::duration_cast<std::chrono::milliseconds>(
                                   context->deadline() - std::chrono::system_clock::now())
                                   .count();
        if (m_behaviour == GrpcTestServer::NeverAnswers)
            return new SilentReactor;
        // The name is set for AnswersError too, so an error reply still carries it.
        reply->set_name(GrpcTestServer::serverName.toStdString());
        if (m_behaviour == GrpcTestServer::AnswersError) {
            common::ErrorData *error = reply->mutable_error();
            error->set_error_code(GrpcTestServer::errorCode);
            error->set_error_msg_en(GrpcTestServer::errorMessageEn.toStdString());
            error->set_error_msg_zh(GrpcTestServer::errorMessageZh.toStdString());
        }
        grpc::ServerUnaryReactor *reactor = context->DefaultReactor();
        reactor->Finish(grpc::Status::OK);
        return reactor;
    }

private:
    const GrpcTestServer::Behaviour m_behaviour;
    std::atomic<qint64> *const m_timeLeftMsecs;
};

} // namespace

GrpcTestServer::GrpcTestServer(const TestCertificate *tls, quint16 port, const QString &address,
                               Behaviour behaviour)
{
    std::shared_ptr<grpc::ServerCredentials> credentials = grpc::InsecureServerCredentials();
    if (tls) {
        grpc::SslServerCredentialsOptions options;
        options.pem_key_cert_pairs.push_back(
                {tls->key.toStdString(), tls->certificate.toStdString()});
        credentials = grpc::SslServerCredentials(options);
    }
    int selectedPort = 0;
    grpc::ServerBuilder builder;
    const QString host = address.contains(QLatin1Char(':')) ? '[' + address + ']' : address;
    // selectedPort receives the bound port once BuildAndStart succeeds, which is how port 0
    // becomes the free port that port() reports.
    builder.AddListeningPort(host.toStdString() + ':' + std::to_string(port), credentials,
                             &selectedPort);
    switch (behaviour) {
    case AnswersName:
    case AnswersError:
    case NeverAnswers:
        m_service.reset(new WhoAreYouService(behaviour, &m_lastCallTimeLeftMsecs));
        break;
    case BareService:
        m_service.reset(new client::ClientCore::CallbackService);
        break;
    case ServesNothing:
        builder.RegisterCallbackGenericService(&m_generic);
        break;
    }
    // ServesNothing leaves m_service empty, so only the generic service is registered.
    if (m_service)
        builder.RegisterService(m_service.get());
    m_server = builder.BuildAndStart();
    if (!m_server || selectedPort <= 0)
        qFatal("the gRPC test server did not start");
    m_port = quint16(selectedPort);
}

GrpcTestServer::~GrpcTestServer()
{
    stop();
}

std::chrono::milliseconds GrpcTestServer::lastCallTimeLeft() const
{
    return std::chrono::milliseconds(m_lastCallTimeLeftMsecs.load());
}

void GrpcTestServer::stop()
{
    if (!m_server)
        return;
    // A deadline of now cancels calls still open at once, which is what ends a NeverAnswers call.
    // Wait then blocks until the server has finished.
    m_server->Shutdown(std::chrono::system_clock::now());
    m_server->Wait();
    // After the reset, a second stop, including the destructor's, returns early.
    m_server.reset();
}
