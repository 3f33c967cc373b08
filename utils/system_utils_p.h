#pragma once

// Seams of system_utils.cpp: the same functions over a file given by path, so
// that tests can feed recorded files.

#include <QString>

QString sudoPrefixFor(const QString &osTypePath);
bool isMirtaneFor(const QString &versionFilePath);
QString getOsNameFor(const QString &versionFilePath);
QString getClientProductNameFor(const QString &configPath);
