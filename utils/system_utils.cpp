#include "system_utils.h"
#include "system_utils_p.h"

#include "child_process.h"
#include "log_text.h"
#include "process_name.h"
#include "process_utils.h"
#include "product_file.h"
#include "shell_word.h"
#include "small_file.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDebug>
#include <QEventLoop>
#include <QFile>
#include <QSysInfo>
#include <QThread>
#include <QTimer>

#include <chrono>
#include <limits>

namespace {

// The operating-system tests run their own shell, bounded by 30 seconds, and
// read the tools' output as UTF-8.
QString osCommandOutput(const QString &cmd)
{
    return QString::fromUtf8(shellOutput(cmd, probeChildMsecs));
}

quint32 freeColumn(const char *column)
{
    return start(QStringLiteral("free|awk '{print $%1}'|head -2|tail -1").arg(QLatin1String(column)))
        .toUInt();
}

} // namespace

quint32 getFreeMemTotal()
{
    return freeColumn("2");
}

quint32 getFreeMemAvailable()
{
    return freeColumn("7");
}

void reboot()
{
    qInfo() << "[" << "reboot" << "]" << "Start reboot";
    programOutput(QStringLiteral("shutdown"), {QStringLiteral("-r"), QStringLiteral("now")}, -1);
}

bool isArm()
{
    return QSysInfo::currentCpuArchitecture().contains(QLatin1String("arm"));
}

QList<quint32> getProcessRssList(const QString &processName)
{
    if (!namesAProcess(processName))
        return {};
    // After -e, a name that begins with "-" is grep's pattern, not its options.
    const QString cmd = QStringLiteral("ps aux | grep -i -e %1 | grep -v grep | awk '{print $6}'")
                            .arg(shellWord(processName));
    const QString output = start(cmd);
    QList<quint32> rssList;
    // No matching process prints nothing: an empty list, not one size of 0.
    if (output.isEmpty())
        return rssList;
    const QStringList lines = output.split(QLatin1Char('\n'));
    for (const QString &line : lines)
        rssList.append(line.toUInt());
    return rssList;
}

bool isUos()
{
    return osCommandOutput(QStringLiteral("lsb_release -id")).contains(QLatin1String("uos"),
                                                                        Qt::CaseInsensitive);
}

bool isMirtaneFor(const QString &versionFilePath)
{
    const QString issue = osCommandOutput(QStringLiteral("lsb_release -id"));
    const QString user = osCommandOutput(QStringLiteral("whoami"));
    qInfo() << "isMirtane" << "osIssue = " << logText(issue) << ", whoami = " << logText(user);
    const bool mirtane = QFile::exists(versionFilePath)
        || (issue.contains(QLatin1String("Ubuntu"), Qt::CaseInsensitive)
            && user.contains(QLatin1String("mirtane"), Qt::CaseInsensitive));
    if (mirtane)
        qDebug() << "isMirtane" << "02 Current OS is Mirtane!";
    return mirtane;
}

bool isMirtane()
{
    return isMirtaneFor(QStringLiteral("/etc/mirtane-version"));
}

QString getOsNameFor(const QString &versionFilePath)
{
    if (isMirtaneFor(versionFilePath))
        return QStringLiteral("Mirtane");
    return osCommandOutput(QStringLiteral("lsb_release -d | awk -F':' '{print $2}'"));
}

QString getOsName()
{
    return getOsNameFor(QStringLiteral("/etc/mirtane-version"));
}

QString getArch()
{
    return osCommandOutput(QStringLiteral("arch"));
}

QString getClientProductNameFor(const QString &configPath)
{
    const QString productName = productNameIn(configPath);
    qDebug() << "[" << "getClientProductName" << "]" << "product name is " << logText(productName);
    if (productName.compare(QLatin1String("Corvelle"), Qt::CaseInsensitive) == 0
        || productName.compare(QLatin1String("Zarvik_Tesk"), Qt::CaseInsensitive) == 0)
        return productName;
    return QStringLiteral("Haldor");
}

QString getClientProductName()
{
    return getClientProductNameFor(QCoreApplication::applicationDirPath()
                                   + QStringLiteral("/../Quillet/config.ini"));
}

QString sudoPrefixFor(const QString &osTypePath)
{
    const QByteArray osType = readSmallFile(osTypePath, smallFileLimit).content;
    const int lineEnd = osType.indexOf('\n');
    const QByteArray firstLine = lineEnd < 0 ? osType : osType.left(lineEnd);
    if (firstLine.trimmed().split('\t').value(0) == "DUV")
        return QString();
    return QStringLiteral("sudo ");
}

QString sudoPrefix()
{
    return sudoPrefixFor(QStringLiteral("/etc/os-type"));
}

void waitWithEvents(int seconds)
{
    const QDeadlineTimer deadline(std::chrono::seconds(qMax(seconds, 0)), Qt::PreciseTimer);
    // A thread without an event dispatcher (a program without an application
    // object) has no events to run, and its timers would never fire.
    QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
    if (!dispatcher) {
        while (!deadline.hasExpired())
            QThread::usleep(static_cast<unsigned long>((deadline.remainingTimeNSecs() + 999) / 1000));
        return;
    }
    // The dispatcher itself rather than an event loop: an application that is
    // quitting ends every event loop early, and the wait must not end with it.
    // A precise alarm wakes it at the deadline; a coarse one, Qt's default from
    // two seconds on, may fire up to 5 % early.
    QTimer alarm;
    alarm.setSingleShot(true);
    alarm.setTimerType(Qt::PreciseTimer);
    while (!deadline.hasExpired()) {
        alarm.start(static_cast<int>(qMin<qint64>((deadline.remainingTimeNSecs() + 999999) / 1000000,
                                                  std::numeric_limits<int>::max())));
        dispatcher->processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
}
