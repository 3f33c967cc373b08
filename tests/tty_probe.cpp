// Runs one command line through the runner its first argument names ("start",
// whose output it prints, or "mySystem", whose child writes to the terminal
// itself); the process-utility test starts it on a terminal of its own.
#include "process_utils.h"

#include <QCoreApplication>
#include <cstdio>
#include <cstring>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc < 3)
        return 2;
    const QString cmd = QString::fromLocal8Bit(argv[2]);
    if (std::strcmp(argv[1], "mySystem") == 0)
        mySystem(cmd);
    else
        std::puts(start(cmd, -1, QString()).toLocal8Bit().constData());
    return 0;
}
