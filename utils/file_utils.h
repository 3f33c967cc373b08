#pragma once

#include <QString>
#include <QStringList>

// The directory functions see what QDir lists by default: files (a link to a
// file counts as that file) and directories, without hidden entries. The copy
// and the collection follow a link to a directory only into one they have not
// entered yet in that call, and never reach the kernel's proc or sysfs trees
// by way of a link; they log each directory they leave alone.

// True when the directory is missing or holds no visible file or directory.
bool dirIsEmpty(const QString &dirPath);

// Copies the tree below `srcDir` into `dstDir` (created when missing). Files
// already present in the destination are kept.
void copyDirectory(const QString &srcDir, const QString &dstDir);

// Appends the absolute path of every file of the tree below `dirPath`.
void collectFiles(const QString &dirPath, QStringList &files);

// Deletes every file of the tree below `dirPath`; all directories stay.
// False when the path is empty or names no directory.
bool delFilesInDir(const QString &dirPath);

// Would delete the files of the maker's USB redirection drivers from a
// Windows system. Their Windows paths name nothing on Linux: it logs that each
// of the three driver files does not exist, and touches nothing.
void removeUsbDriveFiles();
