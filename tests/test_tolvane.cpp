/*
 * Tests TolvaneWorker, which asks a gRPC server over TLS for its server type and reports through
 * queryServerTypeInfoResult. Each case builds a Scene (a GrpcTestServer with some behaviour, or a
 * SilentPeer), writes the certificate file to trust at one fixed temporary path, then calls
 * initConnection before queryServerTypeInfo. A ResultRecorder captures each answer on whatever
 * thread emits it. The cases check codes and English or Chinese error texts, that answers come off
 * the test thread after the query call returned, that overlapping queries are dropped, the
 * deadline, reconnecting, and deletion during a query.
 */
#include "grpc_test_server.h"
#include "silent_peer.h"
#include "test_certificate.h"
#include "tolvane_worker.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QMutex>
#include <QMutexLocker>
#include <QSemaphore>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <sys/stat.h>

#include <memory>

namespace {

// gRPC status codes as the worker reports them.
enum StatusCode {
    Ok = 0,
    DeadlineExceeded = 4,
    FailedPrecondition = 9,
    Unimplemented = 12,
    Unavailable = 14
};

// The largest certificate file the worker reads: 1 MiB.
constexpr int certificateLimit = 1024 * 1024;

// A query gives up 1.5 s after it was asked for.
constexpr int queryDeadlineMsecs = 1500;
// Far past that deadline: an answer that has not come by then never comes.
constexpr int answerMsecs = 10000;
// The window asks again at every refresh.
constexpr int refreshMsecs = 2000;

// One recorded emission: the response and success flag, plus the emitting thread so a test can
// show the answer did not come on the test thread.
struct Result
{
    tagServerTypeInfoResp response;
    bool success = false;
    QThread *thread = nullptr;
    // Gated recorders: the test opened the gate for this answer.
    bool released = true;
};

// Collects the worker's answers from whatever thread they come on. A gated
// recorder holds each answer until the test opens the gate, which it does
// once the query's call has returned: a call that waited for its answer
// would leave the gate shut.
class ResultRecorder
{
public:
    // Free records each answer at once; Gated makes the emitting thread wait on the semaphore
    // before recording.
    enum Delivery { Free, Gated };

    // The lambda runs on the emitting thread through a direct connection; the worker is the
    // connection's context, so the connection ends when the worker is destroyed.
    explicit ResultRecorder(TolvaneWorker *worker, Delivery delivery = Free)
    {
        QObject::connect(
                worker, &TolvaneWorker::queryServerTypeInfoResult, worker,
                [this, delivery](const tagServerTypeInfoResp &response, bool success) {
                    // A gated answer waits up to answerMsecs for a permit and is recorded with
                    // released false if none comes; a permit given before the answer arrives is
                    // kept, so opening the gate early still lets exactly one answer through.
                    const bool released =
                            delivery == Free || m_gate.tryAcquire(1, answerMsecs);
                    // The lock is taken only after the gate wait, so count() and at() on the test
                    // thread are not blocked while an answer waits.
                    QMutexLocker lock(&m_mutex);
                    m_results.append({response, success, QThread::currentThread(), released});
                },
                Qt::DirectConnection);
    }

    void openGate() { m_gate.release(); }

    int count() const
    {
        QMutexLocker lock(&m_mutex);
        return m_results.size();
    }

    // Returns a copy, which stays valid while later answers are appended.
    Result at(int i) const
    {
        QMutexLocker lock(&m_mutex);
        return m_results.at(i);
    }

private:
    // mutable so the const readers can lock it.
    mutable QMutex m_mutex;
    QList<Result> m_results;
    QSemaphore m_gate;
};

// Each value picks one setup in startPeer: Gone starts a trusted server and stops it so its port
// is known but closed; TlsWithoutHttp2 and Silent use a SilentPeer rather than a gRPC server.
enum class Peer {
    Trusted,
    TrustedOverIpv6,
    TrustedOverBracketedIpv6,
    AnsweringError,
    NeverAnswering,
    BareService,
    ServingNothing,
    ForAnotherName,
    PlainText,
    TlsWithoutHttp2,
    Gone,
    Silent
};
// Each value picks what writeCertificateFile leaves at the path: certificate contents of some
// size, an empty file, nothing at all, a directory, a FIFO, or the path /dev/zero instead.
enum class CertificateFile {
    Trusted,
    TrustedAtLimit,
    TrustedOverLimit,
    Unrelated,
    ForAnotherName,
    Missing,
    Empty,
    Directory,
    Fifo,
    DeviceZero
};

// The server or peer of one case, and where the worker finds it.
struct Scene
{
    // startPeer sets exactly one of server and silent, and port is read from whichever is set.
    std::unique_ptr<GrpcTestServer> server;
    std::unique_ptr<SilentPeer> silent;
    // IPv4 loopback unless an IPv6 case replaces it.
    QString address = QStringLiteral("127.0.0.1");
    quint16 port = 0;
};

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
    void query_deadlineEndsBeforeTheNextRefresh();
    void query_serverBack_reachableAgain();
    void delete_whileQuerying_data();
    void delete_whileQuerying();
    void delete_duringEachQuery_data();
    void delete_duringEachQuery();

private:
    QString writeCertificateFile(CertificateFile which);
    Scene startPeer(Peer peer);

    QTemporaryDir m_dir;
    TestCertificate m_trusted;
    TestCertificate m_unrelated;
    TestCertificate m_forAnotherName;
};

void TestTolvane::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Without a TLS backend no TLS case can run, so the whole test stops here.
    QVERIFY(QSslSocket::supportsSsl());
    m_trusted = makeTestCertificate(QStringLiteral("IP:127.0.0.1,IP:::1"));
    m_unrelated = makeTestCertificate(QStringLiteral("IP:127.0.0.1"));
    m_forAnotherName = makeTestCertificate(QStringLiteral("DNS:server.elsewhere.invalid"));
}

QString TestTolvane::writeCertificateFile(CertificateFile which)
{
    // Every case uses the same path, so whatever the previous case left there, a file, FIFO or
    // directory, is removed first.
    const QString path = m_dir.filePath(QStringLiteral("grpcserver.pem"));
    QFile::remove(path);
    QDir(path).removeRecursively();
    // Text between certificates is no certificate, and PEM readers skip it.
    const auto padded = [this](int size) {
        QByteArray bundle = m_trusted.certificate;
        while (bundle.size() < size)
            bundle += "padding between certificates\n";
        bundle.truncate(size - 1);
        return bundle + '\n';
    };
    QByteArray content;
    switch (which) {
    case CertificateFile::Missing:
        return path;
    case CertificateFile::Directory:
        QDir().mkpath(path);
        return path;
    case CertificateFile::Fifo:
        // A named pipe with mode 0600; opening it for reading would block until a writer appears,
        // so the worker must refuse it as not a regular file.
        if (mkfifo(QFile::encodeName(path).constData(), 0600) != 0)
            qFatal("cannot make the FIFO %s", qPrintable(path));
        return path;
    case CertificateFile::DeviceZero:
        // Returned as is and never written: it is not a regular file and reads without end.
        return QStringLiteral("/dev/zero");
    case CertificateFile::Trusted:
        content = m_trusted.certificate;
        break;
    case CertificateFile::TrustedAtLimit:
        content = padded(certificateLimit);
        break;
    case CertificateFile::TrustedOverLimit:
        content = padded(certificateLimit + 1);
        break;
    case CertificateFile::Unrelated:
        content = m_unrelated.certificate;
        break;
    case CertificateFile::ForAnotherName:
        content = m_forAnotherName.certificate;
        break;
    // Content stays empty, so a zero-byte file is written below.
    case CertificateFile::Empty:
        break;
    }
    QFile file(path);
    // Any failure to write aborts the whole run, since the case's checks would mean nothing.
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

Scene TestTolvane::startPeer(Peer peer)
{
    Scene scene;
    const QString loopback = QStringLiteral("127.0.0.1");
    switch (peer) {
    case Peer::Trusted:
    case Peer::Gone:
        scene.server.reset(new GrpcTestServer(&m_trusted));
        break;
    case Peer::TrustedOverIpv6:
        scene.address = QStringLiteral("::1");
        scene.server.reset(new GrpcTestServer(&m_trusted, 0, QStringLiteral("::1")));
        break;
    case Peer::TrustedOverBracketedIpv6:
        // The worker must accept an IPv6 literal written in brackets; the server still listens on
        // ::1.
        scene.address = QStringLiteral("[::1]");
        scene.server.reset(new GrpcTestServer(&m_trusted, 0, QStringLiteral("::1")));
        break;
    case Peer::AnsweringError:
        scene.server.reset(
                new GrpcTestServer(&m_trusted, 0, loopback, GrpcTestServer::AnswersError));
        break;
    case Peer::NeverAnswering:
        scene.server.reset(
                new GrpcTestServer(&m_trusted, 0, loopback, GrpcTestServer::NeverAnswers));
        break;
    case Peer::BareService:
        scene.server.reset(
                new GrpcTestServer(&m_trusted, 0, loopback, GrpcTestServer::BareService));
        break;
    case Peer::ServingNothing:
        scene.server.reset(
                new GrpcTestServer(&m_trusted, 0, loopback, GrpcTestServer::ServesNothing));
        break;
    case Peer::ForAnotherName:
        scene.server.reset(new GrpcTestServer(&m_forAnotherName));
        break;
    case Peer::PlainText:
        // A null certificate gives a plain-text server, against which the worker's TLS connection
        // fails.
        scene.server.reset(new GrpcTestServer(nullptr));
        break;
    case Peer::TlsWithoutHttp2:
        scene.silent.reset(new SilentPeer(SilentPeer::Tls, &m_trusted));
        break;
    case Peer::Silent:
        scene.silent.reset(new SilentPeer);
        break;
    }
    // Read before stopping, so a Gone scene keeps the port that is now closed.
    scene.port = scene.server ? scene.server->port() : scene.silent->serverPort();
    if (peer == Peer::Gone)
        scene.server->stop();
    return scene;
}

void TestTolvane::query_answersOnItsOwnThread_data()
{
    QTest::addColumn<Peer>("peer");
    QTest::addColumn<CertificateFile>("certificate");
    QTest::addColumn<bool>("english");
    QTest::addColumn<bool>("success");
    QTest::addColumn<int>("code");
    // The text the failure says, or all of it when `whole` is set.
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("whole");
    QTest::addColumn<QString>("name");

    // {port} and {path} stand for the server's port and the certificate path.
    const QString named = GrpcTestServer::serverName;
    const QString noTls = QStringLiteral("no TLS connection to 127.0.0.1:{port}");
    const QString unavailable = QStringLiteral(": UNAVAILABLE (14)");
    const QString unimplemented =
            QStringLiteral("127.0.0.1:{port} did not tell its server type: UNIMPLEMENTED (12)");
    const QString unreadable = QStringLiteral("cannot read the certificate file {path}");
    const QString notRegular = unreadable + QStringLiteral(": not a regular file");
    // Success rows expect an empty error text and the server's name; failure rows expect no name.
    QTest::newRow("server answers its name")
            << Peer::Trusted << CertificateFile::Trusted << true << true << int(Ok) << QString()
            << false << named;
    QTest::newRow("server answers its name, Chinese")
            << Peer::Trusted << CertificateFile::Trusted << false << true << int(Ok) << QString()
            << false << named;
    QTest::newRow("server over IPv6") << Peer::TrustedOverIpv6 << CertificateFile::Trusted
                                      << true << true << int(Ok) << QString() << false << named;
    QTest::newRow("server over IPv6, address in brackets")
            << Peer::TrustedOverBracketedIpv6 << CertificateFile::Trusted << true << true
            << int(Ok) << QString() << false << named;
    // Error rows compare the whole message, which the server itself sends in the chosen language.
    QTest::newRow("server answers an error")
            << Peer::AnsweringError << CertificateFile::Trusted << true << false
            << int(GrpcTestServer::errorCode) << GrpcTestServer::errorMessageEn << true << named;
    QTest::newRow("server answers an error, Chinese")
            << Peer::AnsweringError << CertificateFile::Trusted << false << false
            << int(GrpcTestServer::errorCode) << GrpcTestServer::errorMessageZh << true << named;
    QTest::newRow("bare service base") << Peer::BareService << CertificateFile::Trusted << true
                                       << false << int(Unimplemented) << unimplemented << false
                                       << QString();
    QTest::newRow("gRPC server without the method")
            << Peer::ServingNothing << CertificateFile::Trusted << true << false
            << int(Unimplemented) << unimplemented << false << QString();
    QTest::newRow("gRPC server without the method, Chinese")
            << Peer::ServingNothing << CertificateFile::Trusted << false << false
            << int(Unimplemented)
            << QStringLiteral("127.0.0.1:{port} 未告知服务器类型：UNIMPLEMENTED (12)") << false
            << QString();
    QTest::newRow("server takes the question and never answers")
            << Peer::NeverAnswering << CertificateFile::Trusted << true << false
            << int(DeadlineExceeded)
            << QStringLiteral("no answer from 127.0.0.1:{port} within 1500 ms: "
                              "DEADLINE_EXCEEDED (4)")
            << false << QString();
    QTest::newRow("unrelated certificate")
            << Peer::Trusted << CertificateFile::Unrelated << true << false << int(Unavailable)
            << noTls << false << QString();
    // Only this row spells out the full English text for an unreachable TLS peer; the other rows
    // check just its start.
    QTest::newRow("certificate for another name")
            << Peer::ForAnotherName << CertificateFile::ForAnotherName << true << false
            << int(Unavailable) << noTls + QStringLiteral(" (server down, or its certificate "
                                                          "does not match)") + unavailable
            << false << QString();
    QTest::newRow("plain-text server") << Peer::PlainText << CertificateFile::Trusted << true
                                       << false << int(Unavailable) << noTls << false << QString();
    QTest::newRow("TLS without HTTP/2") << Peer::TlsWithoutHttp2 << CertificateFile::Trusted
                                        << true << false << int(Unavailable) << noTls << false
                                        << QString();
    QTest::newRow("server gone") << Peer::Gone << CertificateFile::Trusted << true << false
                                 << int(Unavailable) << noTls << false << QString();
    QTest::newRow("server gone, Chinese")
            << Peer::Gone << CertificateFile::Trusted << false << false << int(Unavailable)
            << QStringLiteral("无法与 127.0.0.1:{port} 建立 TLS 连接（服务器未运行或证书不匹配）"
                              "：UNAVAILABLE (14)")
            << false << QString();
    // A bundle of exactly 1 MiB is still read, and the certificate at its start lets the handshake
    // succeed.
    QTest::newRow("bundle at the size limit")
            << Peer::Trusted << CertificateFile::TrustedAtLimit << true << true << int(Ok)
            << QString() << false << named;
    // A hanging server would keep a worker that fell back to plain text busy
    // until its deadline, and would see its connection.
    QTest::newRow("bundle one byte over the size limit")
            << Peer::Silent << CertificateFile::TrustedOverLimit << true << false
            << int(FailedPrecondition) << unreadable + QStringLiteral(": larger than 1 MiB")
            << false << QString();
    QTest::newRow("bundle over the size limit, Chinese")
            << Peer::Silent << CertificateFile::TrustedOverLimit << false << false
            << int(FailedPrecondition) << QStringLiteral("无法读取证书文件 {path}：大于 1 MiB")
            << false << QString();
    QTest::newRow("certificate path is a FIFO")
            << Peer::Silent << CertificateFile::Fifo << true << false << int(FailedPrecondition)
            << notRegular << false << QString();
    QTest::newRow("certificate path is a FIFO, Chinese")
            << Peer::Silent << CertificateFile::Fifo << false << false << int(FailedPrecondition)
            << QStringLiteral("无法读取证书文件 {path}：不是普通文件") << false << QString();
    QTest::newRow("certificate path is /dev/zero")
            << Peer::Silent << CertificateFile::DeviceZero << true << false
            << int(FailedPrecondition) << notRegular << false << QString();
    QTest::newRow("missing certificate") << Peer::Silent << CertificateFile::Missing << true
                                         << false << int(FailedPrecondition) << unreadable
                                         << false << QString();
    QTest::newRow("missing certificate, Chinese")
            << Peer::Silent << CertificateFile::Missing << false << false
            << int(FailedPrecondition) << QStringLiteral("无法读取证书文件 {path}") << false
            << QString();
    QTest::newRow("certificate path is a directory")
            << Peer::Silent << CertificateFile::Directory << true << false
            << int(FailedPrecondition) << notRegular << false << QString();
    QTest::newRow("empty certificate file")
            << Peer::Silent << CertificateFile::Empty << true << false << int(FailedPrecondition)
            << QStringLiteral("the certificate file {path} holds no certificate") << false
            << QString();
}

// Makes two rounds against the same worker and checks each answer's code, name, error text and
// emitting thread.
void TestTolvane::query_answersOnItsOwnThread()
{
    QFETCH(Peer, peer);
    QFETCH(CertificateFile, certificate);
    QFETCH(bool, english);
    QFETCH(bool, success);
    QFETCH(int, code);
    QFETCH(QString, text);
    QFETCH(bool, whole);
    QFETCH(QString, name);

    // Declared before the worker, so the server or peer is destroyed after it.
    const Scene scene = startPeer(peer);
    const QString certificatePath = writeCertificateFile(certificate);
    TolvaneWorker worker;
    ResultRecorder recorder(&worker, ResultRecorder::Gated);
    // english selects the language of the error texts.
    worker.initConnection(certificatePath, scene.address, scene.port, english);

    // Every check is made afresh: the second answer equals the first.
    for (int round = 1; round <= 2; ++round) {
        // Round 1: the call returns, openGate leaves one permit, and the answer passes with
        // released true. An answer emitted inside the call would instead block on the shut gate
        // until answerMsecs passed and be recorded with released false.
        worker.queryServerTypeInfo();
        recorder.openGate();
        QTRY_COMPARE_WITH_TIMEOUT(recorder.count(), round, answerMsecs);
        const Result result = recorder.at(round - 1);
        QVERIFY2(result.released, "the query did not return before its answer");
        QCOMPARE(result.success, success);
        QCOMPARE(result.response.errorCode, code);
        QCOMPARE(result.response.name, name);
        const QString expected = QString(text)
                                         .replace(QStringLiteral("{port}"), QString::number(scene.port))
                                         .replace(QStringLiteral("{path}"), certificatePath);
        // An empty expected text, as on success, must match exactly, so no error text may
        // accompany a success.
        if (whole || expected.isEmpty())
            QCOMPARE(result.response.errorMsg, expected);
        else
            QVERIFY2(result.response.errorMsg.contains(expected),
                     qPrintable(result.response.errorMsg));
        // The emitting thread must not be the test thread.
        QVERIFY(result.thread != QThread::currentThread());
    }
    // Bad certificate files are paired with a Silent peer: the worker must fail before connecting,
    // so the peer counts no connection after both rounds.
    if (peer == Peer::Silent)
        QCOMPARE(scene.silent->connections(), 0);
}

// The peer completes the TLS handshake and agrees on "h2", then never speaks
// HTTP/2: not a gRPC server. The query gives up at its deadline, not sooner;
// queries asked for while it runs are dropped: the peer sees one connection,
// and one answer comes.
void TestTolvane::query_hangingServer_oneCheckWithinDeadline()
{
    // The peer finishes the TLS handshake with the trusted certificate and offers h2, so only the
    // query's deadline ends the wait.
    SilentPeer silent(SilentPeer::TlsOfferingHttp2, &m_trusted);
    TolvaneWorker worker;
    ResultRecorder recorder(&worker);
    worker.initConnection(writeCertificateFile(CertificateFile::Trusted),
                          QStringLiteral("127.0.0.1"), silent.serverPort(), true);

    QElapsedTimer timer;
    timer.start();
    // The second and third calls come while the first query still runs.
    for (int i = 0; i < 3; ++i)
        worker.queryServerTypeInfo();
    QTRY_COMPARE_WITH_TIMEOUT(recorder.count(), 1, answerMsecs);
    // Much sooner would be giving up on its own; a busy machine only makes it later.
    QVERIFY2(timer.elapsed() > 1000, qPrintable(QString::number(timer.elapsed())));
    const Result result = recorder.at(0);
    QVERIFY(!result.success);
    QCOMPARE(result.response.errorCode, int(DeadlineExceeded));
    // Only the message's start is checked, with the peer's actual port.
    QVERIFY2(result.response.errorMsg.contains(
                     QStringLiteral("no answer from 127.0.0.1:%1 within").arg(silent.serverPort())),
             qPrintable(result.response.errorMsg));
    // A query kept for later would start as soon as this one ended, and connect.
    QTest::qWait(300);
    // One connection and one answer show the extra queries were dropped, not queued.
    QCOMPARE(silent.connections(), 1);
    QCOMPARE(recorder.count(), 1);
}

// The deadline travels with the call, so the server sees how long the worker
// gives it: less than a refresh, so that the answer is in before the window
// asks again. A busy machine can only shorten what the server sees.
void TestTolvane::query_deadlineEndsBeforeTheNextRefresh()
{
    // NeverAnswers keeps the call open until the worker's deadline; lastCallTimeLeft is the time
    // the server saw remaining on that call.
    GrpcTestServer server(&m_trusted, 0, QStringLiteral("127.0.0.1"),
                          GrpcTestServer::NeverAnswers);
    TolvaneWorker worker;
    ResultRecorder recorder(&worker);
    worker.initConnection(writeCertificateFile(CertificateFile::Trusted),
                          QStringLiteral("127.0.0.1"), server.port(), true);
    worker.queryServerTypeInfo();
    QTRY_COMPARE_WITH_TIMEOUT(recorder.count(), 1, answerMsecs);
    QCOMPARE(recorder.at(0).response.errorCode, int(DeadlineExceeded));
    // The 1500 ms query deadline must reach the server as a value above 0 and below refreshMsecs,
    // 2000.
    const qint64 given = server.lastCallTimeLeft().count();
    QVERIFY2(given > 0 && given < refreshMsecs, qPrintable(QString::number(given)));
}

// A failed connection must not leave the worker waiting out a reconnect
// backoff once the server is back.
void TestTolvane::query_serverBack_reachableAgain()
{
    // Started only to learn a free port, then stopped, so the first queries fail against a closed
    // port.
    std::unique_ptr<GrpcTestServer> server(new GrpcTestServer(&m_trusted));
    const quint16 port = server->port();
    server->stop();

    TolvaneWorker worker;
    ResultRecorder recorder(&worker);
    worker.initConnection(writeCertificateFile(CertificateFile::Trusted),
                          QStringLiteral("127.0.0.1"), port, true);
    // Two failures in a row, each answered within answerMsecs.
    for (int round = 1; round <= 2; ++round) {
        worker.queryServerTypeInfo();
        QTRY_COMPARE_WITH_TIMEOUT(recorder.count(), round, answerMsecs);
        QVERIFY(!recorder.at(round - 1).success);
    }

    // Restarted on the same port; the third query must succeed within answerMsecs, and its error
    // text is printed if it does not.
    server.reset(new GrpcTestServer(&m_trusted, port));
    worker.queryServerTypeInfo();
    QTRY_COMPARE_WITH_TIMEOUT(recorder.count(), 3, answerMsecs);
    QVERIFY2(recorder.at(2).success, qPrintable(recorder.at(2).response.errorMsg));
}

void TestTolvane::delete_whileQuerying_data()
{
    QTest::addColumn<bool>("waitForConnection");
    QTest::newRow("right after the query") << false;
    QTest::newRow("while the server hangs") << true;
}

// The answer would come when the deadline passes; the worker is gone by then.
// A deletion that waited for the query would return only after the deadline.
void TestTolvane::delete_whileQuerying()
{
    QFETCH(bool, waitForConnection);

    // A default SilentPeer takes the connection and says nothing, so the query would run to its
    // deadline.
    SilentPeer silent;
    auto *worker = new TolvaneWorker();
    ResultRecorder recorder(worker);
    worker->initConnection(writeCertificateFile(CertificateFile::Trusted),
                           QStringLiteral("127.0.0.1"), silent.serverPort(), true);
    // Started before the query, so it expires no later than the query's own deadline.
    const QDeadlineTimer queryDeadline(queryDeadlineMsecs);
    worker->queryServerTypeInfo();
    // The second row waits until the peer has the connection, so the deletion meets a query that
    // is connected and waiting.
    if (waitForConnection)
        QTRY_COMPARE_WITH_TIMEOUT(silent.connections(), 1, queryDeadlineMsecs);

    delete worker;
    QVERIFY2(!queryDeadline.hasExpired(), "deleting the worker waited for the query");

    // 1600 ms is past the 1500 ms deadline, so an answer from a query that outlived its worker
    // would have come by now.
    QTest::qWait(1600);
    QCOMPARE(recorder.count(), 0);
}

void TestTolvane::delete_duringEachQuery_data()
{
    // Reuses every row; delete_duringEachQuery reads only peer, certificate and english.
    query_answersOnItsOwnThread_data();
}

// Whatever the query waits on, the deleting thread does not wait with it (a
// query that waits, waits for its deadline), and nothing is delivered once the
// deletion is over.
void TestTolvane::delete_duringEachQuery()
{
    QFETCH(Peer, peer);
    QFETCH(CertificateFile, certificate);
    QFETCH(bool, english);

    const Scene scene = startPeer(peer);
    auto *worker = new TolvaneWorker();
    ResultRecorder recorder(worker);
    worker->initConnection(writeCertificateFile(certificate), scene.address, scene.port,
                           english);
    // Started just before the query, so an expired timer means the deletion lasted about as long
    // as the query's deadline.
    const QDeadlineTimer queryDeadline(queryDeadlineMsecs);
    worker->queryServerTypeInfo();
    // Long enough for the query to be on its way, short of most answers.
    QTest::qWait(20);

    delete worker;
    QVERIFY2(!queryDeadline.hasExpired(), "deleting the worker waited for the query");
    // Answers that came before or during the deletion are allowed; none may come after it.
    const int delivered = recorder.count();
    QTest::qWait(1600);
    QCOMPARE(recorder.count(), delivered);
}

// A core application suffices: the worker and test servers need no windows.
QTEST_GUILESS_MAIN(TestTolvane)
#include "test_tolvane.moc"
