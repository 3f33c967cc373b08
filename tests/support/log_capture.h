#pragma once

#include <QStringList>

// Collects every Qt log message (from any thread) while it lives; nests with
// the handler that was installed before it.
class LogCapture
{
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    QStringList lines() const;
    bool contains(const QString &text) const;
    void clear();
};
