/*
 * Queries a dpkg database kept under /userdata for two client products and runs their uninstall
 * scripts. Each product is a ClientProduct record holding its grep patterns, process name, log
 * labels and log level. The public functions only pick a record and hand it to the shared helpers.
 * Every query is a sudo shell pipeline run through start, and the first matching dpkg line is the
 * one used.
 */
#include "package_utils.h"

#include "process_utils.h"
#include "shell_word.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>

namespace {

struct ClientProduct
{
    QLatin1String listingFilter;  // grep pattern for the description query
    QLatin1String packageFilter;  // grep pattern for the package-name query
    QString processName;
    // These function names appear in the log lines, matching the public entry points.
    const char *installPathFunction;
    const char *uninstallFunction;
    // Chooses whether the uninstall command is logged at info or debug level. Any value other than
    // QtInfoMsg logs at debug.
    QtMsgType uninstallLogLevel;
};

const ClientProduct &corvelle()
{
    static const ClientProduct product{QLatin1String("corvelle"), QLatin1String("corvelle"),
                                       QStringLiteral("Corvelle"), "getCorvelleInstallPath",
                                       "uninstallCorvelle", QtInfoMsg};
    return product;
}

const ClientProduct &pelloran()
{
    static const ClientProduct product{QLatin1String("pelloran"), QLatin1String("Pelloran"),
                                       QStringLiteral("Pelloran"), "getPelloranInstallPath",
                                       "uninstallPelloran", QtDebugMsg};
    return product;
}

QString descriptionWord(const ClientProduct &product)
{
    // Column 5 of dpkg -l is the first word of the description. Because grep -i ignores case and
    // matches anywhere in a line, the pattern is not limited to the package name.
    return start(QStringLiteral("sudo dpkg -l --admindir=/userdata/var/lib/dpkg | grep -i %1"
                                " | head -n1 | awk '{print $5}'")
                     .arg(product.listingFilter));
}

QString installPath(const ClientProduct &product)
{
    // Column 2 is the package name, which is quoted by shellWord for the file-listing query that
    // follows.
    const QString package = start(QStringLiteral("sudo dpkg --admindir=/userdata/var/lib/dpkg -l"
                                                 " | grep -i %1 | head -n1 | awk '{print $2}'")
                                      .arg(product.packageFilter));
    const QString startScripts =
        start(QStringLiteral("sudo dpkg --admindir=/userdata/var/lib/dpkg -L %1 | grep -wi \"start.sh\"")
                  .arg(shellWord(package)));
    QString path;
    // A package may hold several start.sh files; the first one listed marks
    // the install directory.
    if (!startScripts.isEmpty())
        path = QFileInfo(startScripts.section(QLatin1Char('\n'), 0, 0)).absolutePath();
    qDebug() << "[" << product.installPathFunction << "]" << "path =" << path;
    return path;
}

void uninstall(const ClientProduct &product)
{
    // The process is killed before the path is looked up, even when no uninstaller is found
    // afterwards.
    killProcessByName(product.processName);
    const QString dir = installPath(product);
    const QString script = dir + QStringLiteral("/uninstall.sh");
    // An empty dir would turn the script path into "/uninstall.sh", so it is refused first.
    if (dir.isEmpty() || !dirExists(dir) || !QFile::exists(script))
        return;
    const QString cmd = QStringLiteral("sudo ") + shellWord(script) + QStringLiteral(" --silent");
    QMessageLogger logger;
    (product.uninstallLogLevel == QtInfoMsg ? logger.info() : logger.debug())
        << "[" << product.uninstallFunction << "]" << "run uninstallSh : " << cmd;
    start(cmd);
}

} // namespace

QString getCorvelleDescriptionWord()
{
    return descriptionWord(corvelle());
}

QString getCorvelleInstallPath()
{
    return installPath(corvelle());
}

void uninstallCorvelle()
{
    uninstall(corvelle());
}

QString getPelloranDescriptionWord()
{
    return descriptionWord(pelloran());
}

QString getPelloranInstallPath()
{
    return installPath(pelloran());
}

void uninstallPelloran()
{
    uninstall(pelloran());
}
