#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QVector>

// An overlay as the mount table shows it. What is written through its mount
// point lands in its upper layer, and what is written into one of its layers
// shows at its mount point: two directories that share no device and no
// inode, yet one shows the other.
struct OverlayMount
{
    quint64 id = 0;
    // The directory of the overlay that shows at the mount point: "/" but
    // for a bind mount of one of its subdirectories.
    QByteArray root;
    QByteArray mountPoint;
    // The layers as the kernel took their names when it was mounted, its
    // escapes read (relative to the mounter's current directory, when
    // relative), the first on top; no upper layer for a read-only overlay.
    QByteArrayList lowers;
    QByteArray upper;
};

// The overlays of a mount table in the form of /proc/self/mountinfo.
QVector<OverlayMount> overlayMounts(const QByteArray &mountTable);
