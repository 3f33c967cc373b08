#include "command_record.h"

#include <QFile>

namespace {

// Each command line is written as its argument count, the program's name and
// the arguments, every one ended by a NUL byte: no argument can hold one, so
// no quoting is needed.
QByteArray wrapperScript(const QByteArray &program, const QString &recordPath)
{
    return "#!/bin/sh\n"
           "printf '%s\\0' \"$#\" " + program + " \"$@\" >> '" + QFile::encodeName(recordPath) + "'\n"
           "PATH=${PATH#*:} exec " + program + " \"$@\"\n";
}

} // namespace

CommandRecorder::CommandRecorder(const QString &recordPath)
    : m_savedPath(qgetenv("PATH"))
{
    for (const QByteArray &program : {QByteArrayLiteral("sh"), QByteArrayLiteral("df")}) {
        QFile wrapper(m_wrapperDir.filePath(QString::fromLatin1(program)));
        wrapper.open(QIODevice::WriteOnly);
        wrapper.write(wrapperScript(program, recordPath));
        wrapper.close();
        wrapper.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    qputenv("PATH", QFile::encodeName(m_wrapperDir.path()) + ':' + m_savedPath);
}

CommandRecorder::~CommandRecorder()
{
    qputenv("PATH", m_savedPath);
}

QList<CommandLine> readCommandRecord(const QString &recordPath)
{
    QFile file(recordPath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<QByteArray> fields = file.readAll().split('\0');
    fields.removeLast(); // after the last NUL
    QList<CommandLine> commands;
    for (int i = 0; i < fields.size();) {
        const int arguments = fields.at(i).toInt();
        commands.append(fields.mid(i + 1, 1 + arguments));
        i += 2 + arguments;
    }
    return commands;
}
