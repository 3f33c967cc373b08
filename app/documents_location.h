#pragma once

#include <QString>

// The user's documents folder, where the desktop client keeps its files:
// QStandardPaths' documents location, or $HOME/Documents when the desktop's
// folder list (user-dirs.dirs in the configuration folder) is there but is no
// regular file of a folder list's size. Qt opens that list by name to find the
// folder and reads it to its end: a FIFO in its place would hold the program
// at start for good, and a sparse file of some gigabytes costs a minute and
// then the program itself.
QString documentsLocation();
