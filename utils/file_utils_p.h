#pragma once

// Shared by the file_utils*.cpp sources.

#include <QFileInfoList>
#include <QString>

// The entries of a directory as QDir lists them by default: files, directories
// and drives, without ".", "..", hidden and system entries, names in
// case-insensitive order.
QFileInfoList visibleEntries(const QString &dirPath);
