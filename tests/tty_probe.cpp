// Runs one command line through the shell runner and prints its output; the
// process-utility test starts it on a terminal of its own.
#include "process_utils.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    std::puts(start(QString::fromLocal8Bit(argv[1]), -1, QString()).toLocal8Bit().constData());
    return 0;
}
