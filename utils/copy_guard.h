#pragma once

#include <QString>

// Whether what a copy of the tree `srcDir` writes at `destination` would
// show inside that tree, so that the copy would meet itself in the source and
// go on copying for ever: the destination is the source or lies inside it,
// however the path reaches it (a link, ".." after a link, a bind mount), or
// an overlay shows it there (the overlay's view copied into one of its
// layers, its upper layer into its view).
bool destinationInsideSource(const QString &destination, const QString &srcDir);
