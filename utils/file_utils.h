#pragma once

#include <QString>
#include <QStringList>

// The directory functions see what QDir lists by default, in its order:
// files (a link to a file counts as that file) and directories, without
// hidden entries, names compared without regard to case. They walk through
// directory descriptors, whatever the depth, whatever bytes the names hold
// and however few descriptors the process may still open, and enter each
// directory once however it is reached, a directory of the tree under its
// own name rather than a link's (the copy and the collection follow links to
// directories, the deletion does not). None enters a kernel pseudo file
// system (proc, sysfs, cgroup, tracefs, ...), or lists, reads or deletes a
// file of one, through a link or a mount point, unless it starts in one.
// Each directory or file left alone, and each directory that cannot be read,
// is logged; one left too few descriptors for any walk says it walked
// nothing.

// True when the directory is missing or holds no visible file or directory.
bool dirIsEmpty(const QString &dirPath);

// Copies the tree below `srcDir` into `dstDir` (created when missing). Files
// already present in the destination are kept, and no link found there is
// followed; only regular files are read. Nothing is copied when the
// destination is the source or lies inside it, however it is reached.
void copyDirectory(const QString &srcDir, const QString &dstDir);

// Appends the absolute path of every file of the tree below `dirPath`; a file
// whose path cannot be written as text is logged instead.
void collectFiles(const QString &dirPath, QStringList &files);

// Deletes every file of the tree below `dirPath`; all directories stay.
// False when the path is empty or names no directory.
bool delFilesInDir(const QString &dirPath);

// Would delete the files of the maker's USB redirection drivers from a
// Windows system. Their Windows paths name nothing on Linux: it logs that each
// of the three driver files does not exist, and touches nothing.
void removeUsbDriveFiles();
