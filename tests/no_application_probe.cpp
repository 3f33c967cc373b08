// Calls one of the library's waits as a command-line tool of the terminal
// would: without an application object, or with one that is already quitting.
// Prints the processor time the wait took and the time it lasted, in
// milliseconds.
//   no_application_probe waitWithEvents <seconds>
//   no_application_probe startDetached <seconds> <command> [<file to hold>]
// With a file to hold, the probe holds it open without close-on-exec through
// the call, as a library of the program may hold one.
//   no_application_probe quitting <seconds>
#include "process_utils.h"
#include "system_utils.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/resource.h>

namespace {

// Processor time of this process so far, in milliseconds.
long long processorMsecs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000LL
        + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000;
}

// Around the wait alone: starting the program is no part of it.
template <typename Wait>
void measure(Wait wait)
{
    const long long processorBefore = processorMsecs();
    QElapsedTimer elapsed;
    elapsed.start();
    wait();
    std::printf("%lld %lld\n", processorMsecs() - processorBefore, elapsed.elapsed());
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 3)
        return 2;
    const int seconds = std::atoi(argv[2]);
    if (std::strcmp(argv[1], "waitWithEvents") == 0) {
        measure([seconds] { waitWithEvents(seconds); });
    } else if (std::strcmp(argv[1], "startDetached") == 0 && (argc == 4 || argc == 5)) {
        if (argc == 5 && ::open(argv[4], O_RDONLY) < 0)
            return 2;
        const QString command = QString::fromLocal8Bit(argv[3]);
        measure([&command, seconds] { startDetached(command, seconds); });
    } else if (std::strcmp(argv[1], "quitting") == 0) {
        QCoreApplication app(argc, argv);
        QCoreApplication::exit(0);
        measure([seconds] { waitWithEvents(seconds); });
    } else {
        return 2;
    }
    return 0;
}
