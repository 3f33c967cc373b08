#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QTemporaryDir>

// A command line as the started program received it: its name, then its
// arguments.
using CommandLine = QList<QByteArray>;

// While it lives, wrappers first on PATH stand in for the programs the window
// starts by name ("sh" and "df", its only direct children): each appends the
// command line it was given to the record file, then hands over to the real
// program. Every wrapper is a shell of its own, so a run with the recorder in
// place is fit for counting, not for timing.
class CommandRecorder
{
public:
    explicit CommandRecorder(const QString &recordPath);
    ~CommandRecorder();
    CommandRecorder(const CommandRecorder &) = delete;
    CommandRecorder &operator=(const CommandRecorder &) = delete;

private:
    QTemporaryDir m_wrapperDir;
    QByteArray m_savedPath;
};

// The command lines of a record file, in the order they were started; an
// empty list when there is none.
QList<CommandLine> readCommandRecord(const QString &recordPath);
