/*
 * Writes small /bin/sh scripts into a temporary directory that the constructor puts at the front
 * of PATH, and the destructor puts the saved PATH back. Each helper below comes down to script().
 */
#include "fake_tools.h"

#include <QDir>
#include <QFile>

QString fixturePath(const QString &relative)
{
    return QStringLiteral(HALVEX_FIXTURES "/") + relative;
}

FakeTools::FakeTools()
    : m_savedPath(qgetenv("PATH"))
{
    qputenv("PATH", QFile::encodeName(m_dir.path()) + ':' + m_savedPath);
}

FakeTools::~FakeTools()
{
    qputenv("PATH", m_savedPath);
}

void FakeTools::script(const QString &tool, const QByteArray &body)
{
    QFile file(m_dir.filePath(tool));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write fake tool %s", qPrintable(file.fileName()));
    file.write("#!/bin/sh\n" + body + '\n');
    file.close();
    // Without the execute bits the shell could not run the script as a command found on PATH.
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                        | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
}

void FakeTools::printFixture(const QString &tool, const QString &fixture)
{
    const QString path = fixturePath(fixture);
    if (!QFile::exists(path))
        qFatal("missing fixture %s", qPrintable(path));
    // The fixture path is single-quoted in the shell line, so spaces in it reach cat as one
    // argument.
    script(tool, "exec /bin/cat '" + QFile::encodeName(path) + "'");
}

void FakeTools::passThrough(const QString &tool)
{
    script(tool, "exec \"$@\"");
}

void FakeTools::failing(const QString &tool)
{
    script(tool, "exit 1");
}

QString FakeTools::dir() const
{
    return m_dir.path();
}
