#pragma once

#include <QString>

// Why a copy of the tree `srcDir` to `destination` is refused, or null when
// nothing it writes there shows inside that tree. Refused are a destination
// where the copy would meet itself in the source and go on copying for ever:
// the source or a directory inside it, however the path reaches it (a link,
// ".." after a link, a bind mount), or a place an overlay shows there (the
// overlay's view copied into one of its layers, its upper layer into its
// view); and any destination when the mount table that tells the overlays
// cannot be read, or leads round them without end.
const char *copyRefusal(const QString &destination, const QString &srcDir);
