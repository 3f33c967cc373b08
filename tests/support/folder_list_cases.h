#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

// The cases of the documents folder, shared by the readers of the desktop
// client's files. Qt finds the folder through the desktop's folder list,
// user-dirs.dirs in the configuration folder, which each case lays out in a
// form of its own.

// For a _data function: the columns "folderList" (the form: "none",
// "another folder", "fifo", "directory" or "huge") and "documents" (the folder
// below HOME where the client's files are then found), and a row for each form.
void addFolderListRows();

// Lays out the folder list at `path` in the given form.
void placeFolderList(const QString &path, const QString &form);

// Folder lists in plain files, as the desktop writes them and as people edit
// them: for each, a name and the text (null for no file at all).
QList<QPair<const char *, QByteArray>> folderListTexts();
