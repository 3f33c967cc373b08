#pragma once

#include <QString>

// How much of one outside text (a release name, a partition name, a
// configured address or port) the facade hands to the window. Such a text may
// be as long as the file or tool output it was read from; the window blanks it
// and lays it out again at every refresh, so it is cut here, far beyond any
// real name and far beyond what a row can show.
constexpr int windowTextUnits = 4 * 1024;

// `text` as the window gets it: at most windowTextUnits UTF-16 units, never
// ending inside a surrogate pair. Shorter texts are returned as they are.
QString windowText(const QString &text);
