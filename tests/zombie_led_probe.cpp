// A process whose first thread has ended while another runs on: /proc shows
// it as a zombie, yet it forks. It moves to a session of its own, so only its
// parent ties it to the tree that started it; once /proc shows it as a
// zombie, its second thread starts `sleep <first argument>`, which only this
// process ties to the tree, and waits for it.
#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

char *sleepSeconds = nullptr;

bool showsAsZombie()
{
    char path[32];
    std::snprintf(path, sizeof path, "/proc/%d/stat", int(::getpid()));
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char text[512];
    const ssize_t got = ::read(fd, text, sizeof text);
    ::close(fd);
    ssize_t at = got - 1;
    while (at > 0 && text[at] != ')')
        --at;
    return at > 0 && at + 2 < got && text[at + 2] == 'Z';
}

void *outliveTheFirstThread(void *)
{
    while (!showsAsZombie())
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
