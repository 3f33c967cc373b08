#pragma once

#include <QByteArray>
#include <QString>

struct TestCertificate
{
    QByteArray key;
    QByteArray certificate;
};

// A throwaway EC key and a self-signed certificate for it, made by openssl.
// `subjectAltName` as openssl writes it, such as "IP:127.0.0.1".
TestCertificate makeTestCertificate(const QString &subjectAltName);
