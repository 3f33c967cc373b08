// Prints the language choice of a process started with the caller's
// environment: the system locale is fixed when a process starts.

#include "internationalization.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const Internationalization *language = Internationalization::getInstance();
    QTextStream(stdout) << language->getInstalledLanguage() << '\n'
                        << language->getSystemLanguage() << '\n'
                        << (language->isEnglish() ? "English" : "Chinese") << '\n';
    return 0;
}
