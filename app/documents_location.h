#pragma once

#include <QString>

// The user's documents folder, where the desktop client keeps its files, as
// QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) of Qt
// 5.15 finds it: the folder that the desktop's folder list (user-dirs.dirs in
// $XDG_CONFIG_HOME, else in $HOME/.config) names, or $HOME/Documents. Qt
// opens that list by name with a blocking open and reads it to its end, so a
// FIFO put in its place at any moment would hold the program for good; here
// it is read once a call through the reader of small files, and a list that
// is no regular file or is far larger than any counts as no list.
QString documentsLocation();
