#include "grpc_test_server.h"

#include "test_certificate.h"

#include <grpcpp/security/server_credentials.h>
#include <grpcpp/server.h>
#include <grpcpp/server_builder.h>

#include <chrono>

GrpcTestServer::GrpcTestServer(const TestCertificate *tls, quint16 port, const QString &address)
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
    builder.AddListeningPort(host.toStdString() + ':' + std::to_string(port), credentials,
                             &selectedPort);
    builder.RegisterCallbackGenericService(&m_service);
    m_server = builder.BuildAndStart();
    if (!m_server || selectedPort <= 0)
        qFatal("the gRPC test server did not start");
    m_port = quint16(selectedPort);
}

GrpcTestServer::~GrpcTestServer()
{
    stop();
}

void GrpcTestServer::stop()
{
    if (!m_server)
        return;
    m_server->Shutdown(std::chrono::system_clock::now());
    m_server->Wait();
    m_server.reset();
}
