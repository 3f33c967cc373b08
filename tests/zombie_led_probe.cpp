// A process whose first thread has ended while another runs on: /proc shows
// it as a zombie, yet it forks. It moves to a session of its own, so only its
// parent ties it to the tree that started it; once /proc shows it as a
// zombie, its second thread starts `sleep <first argument>`, which only this
// process ties to the tree, and waits for it.
#include "probe_process_state.h"

#include <cerrno>

#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

char *sleepSeconds = nullptr;

void *outliveTheFirstThread(void *)
{
    while (processState(::getpid()) != 'Z')
        ::usleep(1000);
    const pid_t helper = ::fork();
    if (helper == 0) {
        char program[] = "sleep";
        char *const argv[] = {program, sleepSeconds, nullptr};
        ::execvp(program, argv);
        ::_exit(127);
    }
    // Its end comes with the helper's, so that a test which kills what it
    // finds by the helper's arguments leaves nothing of this process behind.
    while (helper > 0 && ::waitpid(helper, nullptr, 0) < 0 && errno == EINTR) {
    }
    ::_exit(0);
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 2)
        return 2;
    sleepSeconds = argv[1];
    ::setsid();
    pthread_t thread;
    if (::pthread_create(&thread, nullptr, outliveTheFirstThread, nullptr) != 0)
        return 1;
    ::pthread_exit(nullptr);
}
