#pragma once

#include <QProcess>
#include <QString>

// An X server of its own (Xvfb) for the lifetime of the object, on a display
// number it picks itself, so that a program under test draws through X and
// OpenGL as on a terminal.
class VirtualDisplay
{
public:
    VirtualDisplay();
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay &) = delete;
    VirtualDisplay &operator=(const VirtualDisplay &) = delete;

    // ":N", or empty when no X server could be started.
    QString name() const { return m_name; }
    // Why there is no display, when there is none.
    QString failure() const { return m_failure; }

private:
    QProcess m_server;
    QString m_name;
    QString m_failure;
};
