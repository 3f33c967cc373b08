#pragma once

#include <QByteArray>

// INI values in QSettings' @Variant(...) form, each of which Qt's variant
// loader cannot take: what a damaged or hostile desktop-client file may hold.
// Every byte is written as an escape, as the INI syntax allows.

// A string list that claims 268 million entries in twelve bytes.
QByteArray undecodableIniValue();

// A list holding a list, `depth` deep: the loader recurses once per level and
// overflows the stack some ten thousand levels down.
QByteArray nestedListVariant(int depth);

// A region of `depth` nested unions around a 10 × 10 square: the loader copies
// the inner part of every level before it recurses into it, so the copies add
// up with the square of the depth.
QByteArray nestedRegionVariant(int depth);
