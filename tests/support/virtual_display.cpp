#include "virtual_display.h"

#include <QDeadlineTimer>

VirtualDisplay::VirtualDisplay()
{
    // -displayfd: the server takes the first free display and writes its
    // number, then a newline, once it accepts clients. It listens on the
    // abstract socket alone, so that it makes no /tmp/.X11-unix on a machine
    // that runs no X server.
    m_server.start(QStringLiteral("Xvfb"),
                   {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                    QStringLiteral("0"), QStringLiteral("1024x768x24"), QStringLiteral("-nolisten"),
                    QStringLiteral("tcp"), QStringLiteral("-nolisten"), QStringLiteral("unix")});
    if (!m_server.waitForStarted(30000)) {
        m_failure = QStringLiteral("Xvfb cannot be started: ") + m_server.errorString();
        return;
    }
    const QDeadlineTimer deadline(30000);
    QByteArray output;
    while (!output.contains('\n') && m_server.state() == QProcess::Running && !deadline.hasExpired()) {
        m_server.waitForReadyRead(int(deadline.remainingTime()));
        output += m_server.readAllStandardOutput();
    }
    bool number = false;
    output.trimmed().toInt(&number);
    if (output.contains('\n') && number)
        m_name = QLatin1Char(':') + QString::fromLatin1(output.trimmed());
    else
        m_failure = QStringLiteral("Xvfb gave no display: ")
                    + QString::fromLocal8Bit(m_server.readAllStandardError());
}

VirtualDisplay::~VirtualDisplay()
{
    if (m_server.state() == QProcess::NotRunning)
        return;
    m_server.terminate();
    if (!m_server.waitForFinished(30000)) {
        m_server.kill();
        m_server.waitForFinished();
    }
}
