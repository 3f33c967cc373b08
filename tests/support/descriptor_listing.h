#pragma once

#include <QByteArray>
#include <QList>

// The lines of `ls -l /proc/self/fd` output that show a descriptor beyond the
// three standard streams other than the directory ls itself lists: what the
// program's child should not have been handed.
QList<QByteArray> descriptorsBeyondTheStreams(const QByteArray &listing);
