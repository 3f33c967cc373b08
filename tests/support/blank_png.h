#pragma once

#include <QString>

// Writes a PNG of a fully transparent `width` × `height` image (8-bit RGBA)
// to `path`, compressing one row at a time, so that the picture is never held
// in memory: a small file that decodes to width × height × 4 bytes. False
// when the file cannot be written.
bool writeBlankPng(const QString &path, quint32 width, quint32 height);
