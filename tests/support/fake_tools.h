#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// Absolute path of a file under tests/fixtures.
QString fixturePath(const QString &relative);

// A directory of fake command-line tools put first on PATH for the lifetime of
// the object, so that the real shell pipelines run against recorded output.
// The scripts use /bin/cat and friends by absolute path, so a fake `cat` does
// not disturb them.
class FakeTools
{
public:
    FakeTools();
    ~FakeTools();
    FakeTools(const FakeTools &) = delete;
    FakeTools &operator=(const FakeTools &) = delete;

    // `tool` prints the fixture file (relative to tests/fixtures) and exits 0.
    void printFixture(const QString &tool, const QString &fixture);
    // `tool` is a /bin/sh script with this body.
    void script(const QString &tool, const QByteArray &body);
    // `tool` passes its arguments on, as an unprompted sudo does.
    void passThrough(const QString &tool);
    // `tool` exists but prints nothing and fails.
    void failing(const QString &tool);

    QString dir() const;

private:
    QTemporaryDir m_dir;
    QByteArray m_savedPath;
};
