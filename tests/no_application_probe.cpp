// Calls one of the library's waits as a command-line tool of the terminal
// would: without an application object, or with one that is already quitting.
//   no_application_probe waitWithEvents <seconds>
//   no_application_probe startDetached <seconds> <command>
//   no_application_probe quitting <seconds>
#include "process_utils.h"
#include "system_utils.h"

#include <QCoreApplication>
#include <QString>

#include <cstdlib>
#include <cstring>

int main(int argc, char *argv[])
{
    if (argc < 3)
        return 2;
    const int seconds = std::atoi(argv[2]);
    if (std::strcmp(argv[1], "waitWithEvents") == 0) {
        waitWithEvents(seconds);
    } else if (std::strcmp(argv[1], "startDetached") == 0 && argc == 4) {
        startDetached(QString::fromLocal8Bit(argv[3]), seconds);
    } else if (std::strcmp(argv[1], "quitting") == 0) {
        QCoreApplication app(argc, argv);
        QCoreApplication::exit(0);
        waitWithEvents(seconds);
    } else {
        return 2;
    }
    return 0;
}
