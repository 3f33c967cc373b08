// A server of the product on this machine, for trying the window's network
// row by hand (scripts/run-with-test-server): it answers
// /client.ClientCore/WhoAreYou over TLS on 127.0.0.1 with a throwaway
// certificate, as the tests' server does.
//
//   local_test_server CERTIFICATE
//
// Writes the certificate a client must trust to CERTIFICATE, a file it
// creates (whatever is there already, a FIFO included, stays untouched),
// prints the port it listens on and serves until it is ended.

#include "grpc_test_server.h"
#include "test_certificate.h"

#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        QTextStream(stderr) << "usage: local_test_server CERTIFICATE\n";
        return 2;
    }
    const TestCertificate tls = makeTestCertificate(QStringLiteral("IP:127.0.0.1"));
    QFile certificate(QFile::decodeName(argv[1]));
    if (!certificate.open(QIODevice::WriteOnly | QIODevice::NewOnly)
        || certificate.write(tls.certificate) != tls.certificate.size() || !certificate.flush()) {
        QTextStream(stderr) << "local_test_server: cannot write " << certificate.fileName() << ": "
                            << certificate.errorString() << '\n';
        return 1;
    }
    certificate.close();
    const GrpcTestServer server(&tls);
    QTextStream(stdout) << server.port() << '\n';
    return app.exec();
}
