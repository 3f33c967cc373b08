#include "system_utils.h"
#include "system_utils_p.h"

#include <QEventLoop>
#include <QFile>
#include <QSysInfo>
#include <QTimer>

bool isArm()
{
    return QSysInfo::currentCpuArchitecture().contains(QLatin1String("arm"));
}

QString sudoPrefixFor(const QString &osTypePath)
{
    QFile osType(osTypePath);
    if (osType.open(QIODevice::ReadOnly)) {
        const QByteArray firstField = osType.readLine().trimmed().split('\t').value(0);
        if (firstField == "DUV")
            return QString();
    }
    return QStringLiteral("sudo ");
}

QString sudoPrefix()
{
    return sudoPrefixFor(QStringLiteral("/etc/os-type"));
}

void waitWithEvents(int seconds)
{
    if (seconds <= 0)
        return;
    QEventLoop loop;
    QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
    loop.exec();
}
