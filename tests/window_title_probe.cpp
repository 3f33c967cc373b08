// Preloaded into the real program by the program-start test: prints the title
// of the first window the program shows on standard output, then closes that
// window as a person closing it would.
#include <QCoreApplication>
#include <QGuiApplication>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <cstdlib>

namespace {

// The tools the program runs are the system's own and must not load the probe
// (nor, in a sanitized build, the sanitizer runtime it brings along, which
// makes each of them many times slower). Runs before the program's own code.
__attribute__((constructor)) void keepOutOfTheProgramsChildren()
{
    unsetenv("LD_PRELOAD");
}

void closeFirstShownWindow()
{
    // Started once the event loop runs: the application object is still being
    // built when this hook is called.
    QTimer::singleShot(0, [] {
        auto *poll = new QTimer(QCoreApplication::instance());
        QObject::connect(poll, &QTimer::timeout, poll, [poll] {
            for (QWindow *window : QGuiApplication::topLevelWindows()) {
                if (!window->isVisible())
                    continue;
                std::printf("title: %s\n", window->title().toUtf8().constData());
                std::fflush(stdout);
                poll->stop();
                window->close();
                return;
            }
        });
        poll->start(20);
    });
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(closeFirstShownWindow)
