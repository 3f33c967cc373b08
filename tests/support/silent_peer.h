#pragma once

#include <QSslConfiguration>
#include <QTcpServer>

struct TestCertificate;

// Listens on 127.0.0.1 and a free port, accepts connections and never sends a
// byte of its own: a server that hangs. With TLS it shakes hands first, with
// "h2" offered or not, so that it looks like a gRPC server up to the moment
// HTTP/2 should begin. Connections are accepted while events are processed.
class SilentPeer : public QTcpServer
{
public:
    enum Mode { PlainTcp, Tls, TlsOfferingHttp2 };

    // `tls` is needed by the TLS modes only.
    explicit SilentPeer(Mode mode = PlainTcp, const TestCertificate *tls = nullptr);

    // Connections accepted so far, after taking in those that wait.
    int connections();

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    const Mode m_mode;
    QSslConfiguration m_tls;
    int m_connections = 0;
};
