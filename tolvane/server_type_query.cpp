#include "server_type_query.h"

#include <QFile>

#include <grpcpp/create_channel.h>
#include <grpcpp/security/credentials.h>
#include <grpcpp/support/status.h>

#include <algorithm>

namespace {

// How long a waiting query goes without looking at its cancel flag.
constexpr std::chrono::milliseconds cancelPollInterval{20};

bool fail(tagServerTypeInfoResp *response, grpc::StatusCode code, const QString &text)
{
    response->errorCode = code;
    response->errorMsg = text;
    return false;
}

QString endpoint(const TolvaneConnection &connection)
{
    const QString host = connection.address.contains(QLatin1Char(':'))
            ? QLatin1Char('[') + connection.address + QLatin1Char(']')
            : connection.address;
    return host + QLatin1Char(':') + QString::number(connection.port);
}

} // namespace

bool queryServerType(const TolvaneConnection &connection, const std::atomic<bool> &cancelled,
                     tagServerTypeInfoResp *response)
{
    const auto deadline = std::chrono::steady_clock::now() + serverTypeQueryDeadline;
    const bool english = connection.english;
    const QString &path = connection.certificatePath;

    QFile certificate(path);
    if (!certificate.open(QIODevice::ReadOnly)) {
        return fail(response, grpc::StatusCode::FAILED_PRECONDITION,
                    english ? QStringLiteral("cannot read the certificate file %1").arg(path)
                            : QStringLiteral("无法读取证书文件 %1").arg(path));
    }
    const QByteArray pem = certificate.readAll();
    // gRPC takes an empty root set to mean the system's roots.
    if (!pem.contains("-----BEGIN CERTIFICATE-----")) {
        return fail(response, grpc::StatusCode::FAILED_PRECONDITION,
                    english ? QStringLiteral("the certificate file %1 holds no certificate")
                                      .arg(path)
                            : QStringLiteral("证书文件 %1 中没有证书").arg(path));
    }

    grpc::SslCredentialsOptions tls;
    tls.pem_root_certs = pem.toStdString();
    const QString where = endpoint(connection);
    // Naming the resolver keeps an address such as "unix:/path" from choosing
    // another transport.
    const auto channel =
            grpc::CreateChannel("dns:///" + where.toStdString(), grpc::SslCredentials(tls));

    for (;;) {
        const grpc_connectivity_state state = channel->GetState(true);
        if (state == GRPC_CHANNEL_READY)
            break;
        if (state == GRPC_CHANNEL_TRANSIENT_FAILURE || state == GRPC_CHANNEL_SHUTDOWN) {
            return fail(response, grpc::StatusCode::UNAVAILABLE,
                        english ? QStringLiteral("no TLS connection to %1 (server down, or its "
                                                 "certificate does not match)").arg(where)
                                : QStringLiteral("无法与 %1 建立 TLS 连接（服务器未运行或证书不匹配）")
                                          .arg(where));
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            const qint64 ms = serverTypeQueryDeadline.count();
            return fail(response, grpc::StatusCode::DEADLINE_EXCEEDED,
                        english ? QStringLiteral("no answer from %1 within %2 ms")
                                          .arg(where, QString::number(ms))
                                : QStringLiteral("%1 在 %2 毫秒内没有应答")
                                          .arg(where, QString::number(ms)));
        }
        if (cancelled)
            return fail(response, grpc::StatusCode::CANCELLED, QString());
        channel->WaitForStateChange(state, std::chrono::system_clock::now()
                                                   + std::min(left, cancelPollInterval));
    }
    *response = tagServerTypeInfoResp();
    return true;
}
