#include "grpc_test_server.h"
#include "silent_peer.h"
#include "test_certificate.h"
#include "tolvane_worker.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QMutexLocker>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <memory>

namespace {

// gRPC status codes as the worker reports them.
enum StatusCode { Ok = 0, DeadlineExceeded = 4, FailedPrecondition = 9, Unavailable = 14 };

struct Result
{
    tagServerTypeInfoResp response;
    bool success = false;
    QThread *thread = nullptr;
};

// Collects the worker's answers from whatever thread they come on.
class ResultRecorder
{
public:
    explicit ResultRecorder(TolvaneWorker *worker)
    {
        QObject::connect(
                worker, &TolvaneWorker::queryServerTypeInfoResult, worker,
                [this](const tagServerTypeInfoResp &response, bool success) {
                    QMutexLocker lock(&m_mutex);
                    m_results.append({response, success, QThread::currentThread()});
                },
                Qt::DirectConnection);
    }

    int count() const
    {
        QMutexLocker lock(&m_mutex);
        return m_results.size();
    }

    Result at(int i) const
    {
        QMutexLocker lock(&m_mutex);
        return m_results.at(i);
    }

private:
    mutable QMutex m_mutex;
    QList<Result> m_results;
};

enum class Peer {
    Trusted,
    TrustedOverIpv6,
    ForAnotherName,
    PlainText,
    TlsWithoutHttp2,
    Gone,
    Silent
};
enum class CertificateFile { Trusted, Unrelated, ForAnotherName, Missing, Empty, Directory };

} // namespace

Q_DECLARE_METATYPE(Peer)
Q_DECLARE_METATYPE(CertificateFile)

class TestTolvane : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void query_answersOnItsOwnThread_data();
    void query_answersOnItsOwnThread();
    void query_hangingServer_oneCheckWithinDeadline();
    void query_serverBack_reachableAgain();
    void delete_whileQuerying_data();
    void delete_whileQuerying();

private:
    QString writeCertificateFile(CertificateFile which);

    QTemporaryDir m_dir;
    TestCertificate m_trusted;
    TestCertificate m_unrelated;
    TestCertificate m_forAnotherName;
};

void TestTolvane::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(QSslSocket::supportsSsl());
    m_trusted = makeTestCertificate(QStringLiteral("IP:127.0.0.1,IP:::1"));
    m_unrelated = makeTestCertificate(QStringLiteral("IP:127.0.0.1"));
    m_forAnotherName = makeTestCertificate(QStringLiteral("DNS:server.elsewhere.invalid"));
}

QString TestTolvane::writeCertificateFile(CertificateFile which)
{
    const QString path = m_dir.filePath(QStringLiteral("grpcserver.pem"));
    QFile::remove(path);
    QDir(path).removeRecursively();
    QByteArray content;
    switch (which) {
    case CertificateFile::Missing:
        return path;
    case CertificateFile::Directory:
        QDir().mkpath(path);
        return path;
    case CertificateFile::Trusted:
        content = m_trusted.certificate;
        break;
    case CertificateFile::Unrelated:
        content = m_unrelated.certificate;
        break;
    case CertificateFile::ForAnotherName:
        content = m_forAnotherName.certificate;
        break;
    case CertificateFile::Empty:
        break;
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

void TestTolvane::query_answersOnItsOwnThread_data()
{
    QTest::addColumn<Peer>("peer");
    QTest::addColumn<CertificateFile>("certificate");
    QTest::addColumn<bool>("english");
    QTest::addColumn<bool>("success");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");

    // {port} and {path} stand for the server's port and the certificate path.
    const QString noTls = QStringLiteral("no TLS connection to 127.0.0.1:{port}");
    const QString unreadable = QStringLiteral("cannot read the certificate file {path}");
    QTest::newRow("trusted server") << Peer::Trusted << CertificateFile::Trusted << true << true
                                    << int(Ok) << QString();
    QTest::newRow("trusted server over IPv6") << Peer::TrustedOverIpv6 << CertificateFile::Trusted
                                              << true << true << int(Ok) << QString();
    QTest::newRow("unrelated certificate") << Peer::Trusted << CertificateFile::Unrelated << true
                                           << false << int(Unavailable) << noTls;
    QTest::newRow("certificate for another name")
            << Peer::ForAnotherName << CertificateFile::ForAnotherName << true << false
            << int(Unavailable) << noTls;
    QTest::newRow("plain-text server") << Peer::PlainText << CertificateFile::Trusted << true
                                       << false << int(Unavailable) << noTls;
    QTest::newRow("TLS without HTTP/2") << Peer::TlsWithoutHttp2 << CertificateFile::Trusted
                                        << true << false << int(Unavailable) << noTls;
    QTest::newRow("server gone") << Peer::Gone << CertificateFile::Trusted << true << false
                                 << int(Unavailable) << noTls;
    QTest::newRow("server gone, Chinese") << Peer::Gone << CertificateFile::Trusted << false
                                          << false << int(Unavailable)
                                          << QStringLiteral("无法与 127.0.0.1:{port} 建立 TLS 连接");
    // A hanging server would keep a worker that fell back to plain text busy
    // until its deadline, and would see its connection.
    QTest::newRow("missing certificate") << Peer::Silent << CertificateFile::Missing << true
                                         << false << int(FailedPrecondition) << unreadable;
    QTest::newRow("missing certificate, Chinese")
            << Peer::Silent << CertificateFile::Missing << false << false
            << int(FailedPrecondition) << QStringLiteral("无法读取证书文件 {path}");
    QTest::newRow("certificate path is a directory")
            << Peer::Silent << CertificateFile::Directory << true << false
            << int(FailedPrecondition) << unreadable;
    QTest::newRow("empty certificate file")
            << Peer::Silent << CertificateFile::Empty << true << false << int(FailedPrecondition)
            << QStringLiteral("the certificate file {path} holds no certificate");
}

void TestTolvane::query_answersOnItsOwnThread()
{
    QFETCH(Peer, peer);
    QFETCH(CertificateFile, certificate);
    QFETCH(bool, english);
    QFETCH(bool, success);
    QFETCH(int, code);
    QFETCH(QString, text);

    std::unique_ptr<GrpcTestServer> server;
    SilentPeer silent(peer == Peer::TlsWithoutHttp2 ? SilentPeer::Tls : SilentPeer::PlainTcp,
                      &m_trusted);
    quint16 port = silent.serverPort();
    switch (peer) {
    case Peer::Trusted:
    case Peer::Gone:
        server.reset(new GrpcTestServer(&m_trusted));
        break;
    case Peer::TrustedOverIpv6:
        server.reset(new GrpcTestServer(&m_trusted, 0, QStringLiteral("::1")));
        break;
    case Peer::ForAnotherName:
        server.reset(new GrpcTestServer(&m_forAnotherName));
        break;
    case Peer::PlainText:
        server.reset(new GrpcTestServer(nullptr));
        break;
    case Peer::TlsWithoutHttp2:
    case Peer::Silent:
        break;
    }
    if (server)
        port = server->port();
    if (peer == Peer::Gone)
        server->stop();
    const QString certificatePath = writeCertificateFile(certificate);

    TolvaneWorker worker;
    ResultRecorder recorder(&worker);
    const QString address =
            peer == Peer::TrustedOverIpv6 ? QStringLiteral("::1") : QStringLiteral("127.0.0.1");
    worker.initConnection(certificatePath, address, port, english);

    // Every check is made afresh: the second answer equals the first.
    for (int round = 1; round <= 2; ++round) {
        QElapsedTimer timer;
        timer.start();
        worker.queryServerTypeInfo();
        QVERIFY2(timer.elapsed() < 100, "the query did not return at once");
        QTRY_COMPARE_WITH_TIMEOUT(recorder.count(), round, 3000);
        const Result result = recorder.at(round - 1);
        QCOMPARE(result.success, success);
        QCOMPARE(result.response.errorCode, code);
        const QString expected = QString(text)
                                         .replace(QStringLiteral("{port}"), QString::number(port))
                                         .replace(QStringLiteral("{path}"), certificatePath);
        QVERIFY2(expected.isEmpty() ? result.response.errorMsg.isEmpty()
                                    : result.response.errorMsg.contains(expected),
                 qPrintable(result.response.errorMsg));
        QVERIFY(result.thread != QThread::currentThread());
    }
    if (peer == Peer::Silent)
        QCOMPARE(silent.connections(), 0);
}

// The peer completes the TLS handshake and agrees on "h2", then never speaks
// HTTP/2: not a gRPC server. Queries asked for while one runs are dropped: the
// peer sees one connection, one answer comes, and before the next 2000 ms refresh.
void TestTolvane::query_hangingServer_oneCheckWithinDeadline()
{
    SilentPeer silent(SilentPeer::TlsOfferingHttp2, &m_trusted);
    TolvaneWorker worker;
    ResultRecorder recorder(&worker);
    worker.initConnection(writeCertificateFile(CertificateFile::Trusted),
                          QStringLiteral("127.0.0.1"), silent.serverPort(), true);

    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < 3; ++i)
        worker.queryServerTypeInfo();
    QTRY_COMPARE_WITH_TIMEOUT(recorder.count(), 1, 3000);
    const qint64 elapsed = timer.elapsed();
    QVERIFY2(elapsed > 1000 && elapsed < 2000, qPrintable(QString::number(elapsed)));
    const Result result = recorder.at(0);
    QVERIFY(!result.success);
    QCOMPARE(result.response.errorCode, int(DeadlineExceeded));
    QVERIFY2(result.response.errorMsg.contains(
                     QStringLiteral("no answer from 127.0.0.1:%1 within").arg(silent.serverPort())),
             qPrintable(result.response.errorMsg));
    QCOMPARE(silent.connections(), 1);
    QTest::qWait(100);
    QCOMPARE(recorder.count(), 1);
}

// A failed connection must not leave the worker waiting out a reconnect
// backoff once the server is back.
void TestTolvane::query_serverBack_reachableAgain()
{
    std::unique_ptr<GrpcTestServer> server(new GrpcTestServer(&m_trusted));
    const quint16 port = server->port();
    server->stop();

    TolvaneWorker worker;
    ResultRecorder recorder(&worker);
    worker.initConnection(writeCertificateFile(CertificateFile::Trusted),
                          QStringLiteral("127.0.0.1"), port, true);
    for (int round = 1; round <= 2; ++round) {
        worker.queryServerTypeInfo();
        QTRY_COMPARE_WITH_TIMEOUT(recorder.count(), round, 3000);
        QVERIFY(!recorder.at(round - 1).success);
    }

    server.reset(new GrpcTestServer(&m_trusted, port));
    worker.queryServerTypeInfo();
    QTRY_COMPARE_WITH_TIMEOUT(recorder.count(), 3, 3000);
    QVERIFY2(recorder.at(2).success, qPrintable(recorder.at(2).response.errorMsg));
}

void TestTolvane::delete_whileQuerying_data()
{
    QTest::addColumn<bool>("waitForConnection");
    QTest::newRow("right after the query") << false;
    QTest::newRow("while the server hangs") << true;
}

// The answer would come when the deadline passes; the worker is gone by then.
void TestTolvane::delete_whileQuerying()
{
    QFETCH(bool, waitForConnection);

    SilentPeer silent;
    auto *worker = new TolvaneWorker();
    ResultRecorder recorder(worker);
    worker->initConnection(writeCertificateFile(CertificateFile::Trusted),
                           QStringLiteral("127.0.0.1"), silent.serverPort(), true);
    worker->queryServerTypeInfo();
    if (waitForConnection)
        QTRY_COMPARE_WITH_TIMEOUT(silent.connections(), 1, 1000);

    QElapsedTimer timer;
    timer.start();
    delete worker;
    QVERIFY2(timer.elapsed() < 300, "deleting the worker blocked the caller");

    QTest::qWait(1600);
    QCOMPARE(recorder.count(), 0);
}

QTEST_GUILESS_MAIN(TestTolvane)
#include "test_tolvane.moc"
