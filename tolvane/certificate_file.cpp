/*
 * Reads a trust-root file for the gRPC client through readSmallFile, capped at
 * certificateFileLimit, and turns each refusal into a sentence that names the file in English or
 * Chinese. A read succeeds only when the content holds a PEM certificate marker somewhere in it.
 */
#include "certificate_file.h"

#include "small_file.h"

namespace {

// With an empty English reason the bare sentence is returned, and the Chinese reason is then
// ignored as well.
QString cannotRead(const QString &path, bool english, const QString &reasonEn,
                   const QString &reasonZh)
{
    QString text = english ? QStringLiteral("cannot read the certificate file %1").arg(path)
                           : QStringLiteral("无法读取证书文件 %1").arg(path);
    if (!reasonEn.isEmpty())
        text += english ? QStringLiteral(": ") + reasonEn : QStringLiteral("：") + reasonZh;
    return text;
}

} // namespace

bool readCertificateFile(const QString &path, bool english, QByteArray *pem, QString *why)
{
    // Every case of the switch except Read returns, so past it the content is the whole file.
    const SmallFile file = readSmallFile(path, certificateFileLimit);
    switch (file.outcome) {
    case SmallFile::Outcome::Read:
        break;
    case SmallFile::Outcome::Unreadable:
        *why = cannotRead(path, english, QString(), QString());
        return false;
    case SmallFile::Outcome::NotRegular:
        *why = cannotRead(path, english, QStringLiteral("not a regular file"),
                          QStringLiteral("不是普通文件"));
        return false;
    // The limit is shown in whole MiB: 1048576 / 1048576 gives "larger than 1 MiB".
    case SmallFile::Outcome::TooLarge:
        *why = cannotRead(path, english,
                          QStringLiteral("larger than %1 MiB").arg(certificateFileLimit / (1024 * 1024)),
                          QStringLiteral("大于 %1 MiB").arg(certificateFileLimit / (1024 * 1024)));
        return false;
    }
    // gRPC takes an empty root set to mean the system's roots.
    if (!file.content.contains("-----BEGIN CERTIFICATE-----")) {
        *why = english ? QStringLiteral("the certificate file %1 holds no certificate").arg(path)
                       : QStringLiteral("证书文件 %1 中没有证书").arg(path);
        return false;
    }
    *pem = file.content;
    return true;
}
