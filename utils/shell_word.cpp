#include "shell_word.h"

QString shellWord(const QString &value)
{
    // Inside single quotes nothing is special but the single quote itself,
    // which is closed, escaped and reopened.
    QString quoted = value;
    quoted.replace(QLatin1Char('\''), QLatin1String("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}
