#pragma once

#include <QByteArray>
#include <QString>

// The largest certificate file read. A bundle of a few hundred certificates
// fits easily; anything larger is not a trust-root file.
constexpr int certificateFileLimit = 1024 * 1024;

// Reads the trust roots at `path`: a regular file of at most the limit that
// holds a certificate. Anything else (a FIFO, a device, a directory, a huge
// file) is refused without waiting on it; `why` then says so, naming the file,
// in English or Chinese.
bool readCertificateFile(const QString &path, bool english, QByteArray *pem, QString *why);
