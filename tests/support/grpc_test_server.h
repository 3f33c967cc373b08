#pragma once

#include <QString>
#include <QtGlobal>

#include <grpcpp/generic/async_generic_service.h>
#include <grpcpp/impl/codegen/service_type.h>

#include <atomic>
#include <chrono>
#include <memory>

namespace grpc {
class Server;
}
struct TestCertificate;

// A real gRPC server on a loopback address and a free port. By default it is
// a server of the product: it answers WhoAreYou with `serverName`.
class GrpcTestServer
{
public:
    enum Behaviour {
        AnswersName,
        // Answers with the error record of `errorCode` and both messages.
        AnswersError,
        // Takes the question and never answers; gives up when the caller does.
        NeverAnswers,
        // The client-core service base as generated: every method UNIMPLEMENTED.
        BareService,
        // A gRPC server of another kind: knows no client-core method at all.
        ServesNothing,
    };

    static const QString serverName;
    static constexpr qint32 errorCode = 7;
    static const QString errorMessageEn;
    static const QString errorMessageZh;

    // TLS with the key and certificate of `tls`; plain text when it is null.
    // `port` 0 picks a free one.
    explicit GrpcTestServer(const TestCertificate *tls, quint16 port = 0,
                            const QString &address = QStringLiteral("127.0.0.1"),
                            Behaviour behaviour = AnswersName);
    ~GrpcTestServer();
    GrpcTestServer(const GrpcTestServer &) = delete;
    GrpcTestServer &operator=(const GrpcTestServer &) = delete;

    quint16 port() const { return m_port; }
    // How long the last WhoAreYou call had left of its deadline when the
    // server took it; zero before the first call.
    std::chrono::milliseconds lastCallTimeLeft() const;
    // Closes the port at once; later clients are refused.
    void stop();

private:
    std::unique_ptr<grpc::Service> m_service;
    // Answers every method with UNIMPLEMENTED.
    grpc::CallbackGenericService m_generic;
    std::unique_ptr<grpc::Server> m_server;
    quint16 m_port = 0;
    std::atomic<qint64> m_lastCallTimeLeftMsecs{0};
};
