#pragma once

#include <QByteArray>
#include <QString>

// Writes `contents` to `path`, creating the directories above it; stops the
// test program when the file cannot be written.
void writeFile(const QString &path, const QByteArray &contents);

// The whole file, or an empty array when it cannot be read.
QByteArray readFile(const QString &path);
