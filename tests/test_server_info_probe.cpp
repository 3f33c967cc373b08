// Reads the server settings as the window does, in a process of its own, with
// the caller's HOME. Prints a line for each read (the argument: how many, one
// by default): the address, the port, whether a worker was made and whether
// the missing-address warning was logged, tab-separated; then the memory line.

#include "log_capture.h"
#include "probe_run.h"
#include "server_info.h"
#include "server_info_p.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int reads = argc > 1 ? QByteArray(argv[1]).toInt() : 1;
    QTextStream out(stdout);
    const qint64 peakBefore = peakResidentKb();
    for (int read = 0; read < reads; ++read) {
        ServerInfo info;
        LogCapture log;
        info.readConfig();
        out << info.ip() << '\t' << info.port() << '\t'
            << (serverInfoWorker(info) ? "worker" : "no worker") << '\t'
            << (log.contains(QtWarningMsg, QStringLiteral("current server ip empty")) ? "warning"
                                                                                       : "no warning")
            << '\n';
    }
    out << readPeakGrowthLine(peakBefore);
    return 0;
}
