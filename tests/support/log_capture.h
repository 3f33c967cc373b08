#pragma once

#include <QStringList>
#include <QtGlobal>

// Collects every Qt log message (from any thread) with its level while it
// lives; nests with the handler that was installed before it. Operators
// filter the program's log by level, so a test that checks a line checks its
// level too.
class LogCapture
{
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    // Every message, or only those of one level.
    QStringList lines() const;
    QStringList lines(QtMsgType type) const;
    // Whether a message contains `text` (at the given level).
    bool contains(const QString &text) const;
    bool contains(QtMsgType type, const QString &text) const;
    void clear();
};
