#include "memory_probes.h"
#include "memory_probes_p.h"

#include "child_process.h"
#include "figure_text.h"
#include "log_text.h"
#include "process_utils.h"
#include "system_utils.h"

#include <QDebug>
#include <QStringList>

namespace {

// One line per installed module: column 1 of its size is the number, column 2
// the unit. Only a memory device's own "Size:" field counts: newer firmware
// tables add "Volatile Size:", "Non-Volatile Size:" and friends to each module,
// and controllers and old module records print further "... Size:" lines,
// which would count the same memory twice once the modules are summed.
QString moduleSizeCommand(int column)
{
    return sudoPrefix()
        + QStringLiteral("dmidecode -t memory | grep \"^[[:space:]]*Size:\""
                         " | grep -v \"No Module Installed\" | awk -F':' '{print $2}'"
                         " | awk '{print $%1}'")
              .arg(column);
}

double oneDecimal(double value)
{
    return QString::number(value, 'f', 1).toDouble();
}

// A field of /proc/meminfo in kB; 0 when it is missing or no number.
quint64 kernelMemoryKb(const char *field)
{
    const QString cmd = QStringLiteral("cat /proc/meminfo | grep %1 | awk -F':' '{print $2}'"
                                       " | awk -F' ' '{print $1}'")
                            .arg(QLatin1String(field));
    return start(cmd, probeChildMsecs, QString()).toULongLong();
}

double kernelMemoryTotalGb()
{
    return oneDecimal(kernelMemoryKb("MemTotal") / 1048576.0);
}

double moduleMemoryTotalGb()
{
    const QString sizes = start(moduleSizeCommand(1), probeChildMsecs, QString());
    const QString units = start(moduleSizeCommand(2), probeChildMsecs, QString());
    qDebug() << "[" << "getMemoryTotal" << "]" << "memTotalValue =" << logText(sizes)
             << ", memTotalUnit =" << logText(units);
    return modulesTotalGb(sizes, units);
}

} // namespace

double modulesTotalGb(const QString &sizes, const QString &units)
{
    const QStringList sizeLines = sizes.split(QLatin1Char('\n'));
    const QStringList unitLines = units.split(QLatin1Char('\n'));
    double total = 0;
    for (int i = 0; i < sizeLines.size(); ++i) {
        const QString size = sizeLines.at(i).trimmed();
        if (unitLines.value(i).trimmed().compare(QLatin1String("GB"), Qt::CaseInsensitive) == 0)
            total += sizeFigure(size.toDouble());
        else
            total += sizeFigure(size.toInt() / 1024.0);
    }
    // Sizes each within a double may still add up beyond it.
    return oneDecimal(sizeFigure(total));
}

double measureMemoryTotal(bool onArm)
{
    const QString issue = start(QStringLiteral("lsb_release -id"), probeChildMsecs, QString());
    if (!onArm && !issue.contains(QLatin1String("Kylin"), Qt::CaseInsensitive)) {
        const double modules = moduleMemoryTotalGb();
        // Without dmidecode, root or a willing sudo the modules say nothing;
        // 0 GB would then stand in the window for the life of the process.
        if (modules > 0)
            return modules;
    }
    return kernelMemoryTotalGb();
}

double getMemoryTotal()
{
    static bool measured = false;
    static double total = 0;
    if (!measured) {
        measured = true;
        total = measureMemoryTotal(isArm());
    }
    return total;
}

double getMemoryAvailableRatio()
{
    const quint64 total = kernelMemoryKb("MemTotal");
    const quint64 available = kernelMemoryKb("MemAvailable");
    return total == 0 ? 0 : double(available) / double(total);
}

quint64 getMemTotalKb()
{
    static quint64 cached = 0;
    if (cached == 0)
        cached = kernelMemoryKb("MemTotal");
    return cached;
}
