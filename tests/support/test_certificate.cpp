/*
 * Makes a key and self-signed certificate by running the openssl command line into a temporary
 * directory, then reads both PEM files back before the directory is removed at the end of the
 * call. Any failure, of openssl or of reading a file, ends the test program.
 */
#include "test_certificate.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace {

QByteArray readAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    return file.readAll();
}

} // namespace

TestCertificate makeTestCertificate(const QString &subjectAltName)
{
    QTemporaryDir dir;
    const QString keyPath = dir.filePath(QStringLiteral("key.pem"));
    const QString certificatePath = dir.filePath(QStringLiteral("certificate.pem"));
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                   QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                   QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                   QStringLiteral("-keyout"), keyPath, QStringLiteral("-out"), certificatePath,
                   QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                   QStringLiteral("/CN=halvex test server"), QStringLiteral("-addext"),
                   QStringLiteral("subjectAltName=") + subjectAltName});
    // The 30 s wait bounds an openssl that hangs; a timeout, a crash or a non-zero exit each stop
    // the program with openssl's error output.
    if (!openssl.waitForFinished(30000) || openssl.exitStatus() != QProcess::NormalExit
        || openssl.exitCode() != 0) {
        qFatal("openssl could not make a test certificate: %s",
               openssl.readAllStandardError().constData());
    }
    // The key comes first, in the field order of TestCertificate.
    return {readAll(keyPath), readAll(certificatePath)};
}
