#pragma once

#include <QString>
#include <QtGlobal>

#include <grpcpp/generic/async_generic_service.h>

#include <memory>

namespace grpc {
class Server;
}
struct TestCertificate;

// A real gRPC server on a loopback address and a free port. It serves no
// method, which is all a client needs to bring its channel up.
class GrpcTestServer
{
public:
    // TLS with the key and certificate of `tls`; plain text when it is null.
    // `port` 0 picks a free one.
    explicit GrpcTestServer(const TestCertificate *tls, quint16 port = 0,
                            const QString &address = QStringLiteral("127.0.0.1"));
    ~GrpcTestServer();
    GrpcTestServer(const GrpcTestServer &) = delete;
    GrpcTestServer &operator=(const GrpcTestServer &) = delete;

    quint16 port() const { return m_port; }
    // Closes the port at once; later clients are refused.
    void stop();

private:
    // Answers every method with UNIMPLEMENTED.
    grpc::CallbackGenericService m_service;
    std::unique_ptr<grpc::Server> m_server;
    quint16 m_port = 0;
};
