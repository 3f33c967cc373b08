// Prints the language choice of a process started with the caller's
// environment: the system locale is fixed when a process starts. The recorded
// language comes once for each read (the argument: how many, one by default),
// then the system language, the choice and the memory line.

#include "internationalization.h"
#include "probe_run.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int reads = argc > 1 ? QByteArray(argv[1]).toInt() : 1;
    const Internationalization *language = Internationalization::getInstance();
    QTextStream out(stdout);
    const qint64 peakBefore = peakResidentKb();
    for (int read = 0; read < reads; ++read)
        out << language->getInstalledLanguage() << '\n';
    out << language->getSystemLanguage() << '\n'
        << (language->isEnglish() ? "English" : "Chinese") << '\n'
        << readPeakGrowthLine(peakBefore);
    return 0;
}
