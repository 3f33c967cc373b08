/*
 * Accepts connections on the loopback address and keeps them open without ever sending data; in
 * the TLS modes each socket only runs the server side of the handshake.
 */
#include "silent_peer.h"

#include "test_certificate.h"

#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>

SilentPeer::SilentPeer(Mode mode, const TestCertificate *tls)
    : m_mode(mode)
{
    if (mode != PlainTcp) {
        if (!tls)
            qFatal("a TLS peer needs a certificate");
        m_tls = QSslConfiguration::defaultConfiguration();
        m_tls.setLocalCertificate(QSslCertificate(tls->certificate));
        m_tls.setPrivateKey(QSslKey(tls->key, QSsl::Ec));
        if (mode == TlsOfferingHttp2)
            m_tls.setAllowedNextProtocols({QByteArrayLiteral("h2")});
    }
    if (!listen(QHostAddress::LocalHost))
        qFatal("the silent peer cannot listen");
}

int SilentPeer::connections()
{
    // Takes in waiting connections, each through incomingConnection, until none comes within 50
    // ms, so the count includes those that were pending.
    while (waitForNewConnection(50)) {
    }
    return m_connections;
}

void SilentPeer::incomingConnection(qintptr descriptor)
{
    ++m_connections;
    if (m_mode == PlainTcp) {
        (new QTcpSocket(this))->setSocketDescriptor(descriptor);
        return;
    }
    auto *socket = new QSslSocket(this);
    socket->setSocketDescriptor(descriptor);
    socket->setSslConfiguration(m_tls);
    socket->startServerEncryption();
}
