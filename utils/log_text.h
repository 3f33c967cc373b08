#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// How much of one outside text (a tool's output, a value from a file, a
// server's message) a log line carries. Such a text may be of any size, and
// the window logs it again at every refresh; real ones are far smaller.
constexpr int logTextBytes = 8 * 1024;

// `text` as it is logged: beyond logTextBytes of UTF-8 the rest is left out,
// with a note of how many bytes that was. Smaller texts are returned as they are.
QString logText(const QString &text);
QByteArray logText(const QByteArray &text);

// The lines of one output as they are logged: together at most logTextBytes
// (each with the line feed it was split at), the last kept line ending in the
// note.
QList<QByteArray> logText(const QList<QByteArray> &lines);

// The note that stands for `count` left-out `what` ("bytes", "lines").
QString leftOutNote(qint64 count, const char *what);
