#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QString>

// Trees whose names are bytes rather than texts (a USB stick written on a
// Latin-1 or GBK system) or whose paths are longer than the kernel takes in
// one call: made and read through directory descriptors, never by a path
// built from text, each holding one or two at a time however deep the tree,
// so that a login's 1,024 are plenty. Each stops the test program when it
// cannot do its work.

// Makes `relative` below `root`: a name ending in "/" is a directory, any
// other a file holding its own bytes; the directories above it are made.
void makeByteEntry(const QString &root, const QByteArray &relative);

// Every entry below `root`, hidden ones too, as bytes relative to it,
// directories ending in "/", files followed by " = " and their contents;
// links are listed, not followed. Sorted by bytes.
QByteArrayList bytesBelow(const QString &root);

// A chain of `depth` directories named "d" below `root`, `root` and each of
// them holding a file "f", or only the deepest when not `fileAtEachLevel`.
void makeDeepChain(const QString &root, int depth, bool fileAtEachLevel = true);

// The number of levels of the chain below `root` (0 for `root` alone) and of
// the files "f" found along it.
struct ChainCount
{
    int levels = 0;
    int files = 0;
};
ChainCount countDeepChain(const QString &root);

// Removes everything below `root` (not `root` itself), however deep.
void removeBelow(const QString &root);
