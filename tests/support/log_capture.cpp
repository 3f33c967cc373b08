/*
 * Installs a process-wide Qt message handler that appends each message and its level to a
 * mutex-guarded vector. The queries copy from that vector under the same mutex. The state is
 * file-static, so every LogCapture shares it, and construction clears what an earlier one left.
 */
#include "log_capture.h"

#include <QMutex>
#include <QMutexLocker>
#include <QVector>

namespace {

struct Message
{
    QtMsgType type;
    QString text;
};

QMutex mutex;
QVector<Message> captured;
QtMessageHandler previous = nullptr;

void capture(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    QMutexLocker lock(&mutex);
    captured.append({type, message});
}

// Every captured text, or those of the one level `only` points to.
QStringList texts(const QtMsgType *only)
{
    QMutexLocker lock(&mutex);
    QStringList result;
    for (const Message &message : qAsConst(captured)) {
        if (!only || message.type == *only)
            result.append(message.text);
    }
    return result;
}

bool anyContains(const QStringList &lines, const QString &text)
{
    for (const QString &line : lines) {
        if (line.contains(text))
            return true;
    }
    return false;
}

} // namespace

LogCapture::LogCapture()
{
    clear();
    // The previous handler is kept only for the destructor to restore. capture does not forward
    // messages to it while this one is installed.
    previous = qInstallMessageHandler(capture);
}

LogCapture::~LogCapture()
{
    qInstallMessageHandler(previous);
}

QStringList LogCapture::lines() const
{
    return texts(nullptr);
}

QStringList LogCapture::lines(QtMsgType type) const
{
    return texts(&type);
}

bool LogCapture::contains(const QString &text) const
{
    return anyContains(lines(), text);
}

bool LogCapture::contains(QtMsgType type, const QString &text) const
{
    return anyContains(lines(type), text);
}

void LogCapture::clear()
{
    QMutexLocker lock(&mutex);
    captured.clear();
}
