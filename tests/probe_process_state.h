#pragma once

#include <cstdio>

#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

// For the probes that build process trees: the state letter that
// /proc/<pid>/stat gives the process `pid`, 0 once it has gone, and, when
// `parent` is given, its parent's id. The name before the state may hold any
// byte, ")" and blanks among them, but nothing after it holds a ")".
inline char processState(pid_t pid, long *parent = nullptr)
{
    char path[32];
    std::snprintf(path, sizeof path, "/proc/%d/stat", int(pid));
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    char text[512];
    const ssize_t got = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (got <= 0)
        return 0;
    text[got] = '\0';
    ssize_t at = got - 1;
    while (at > 0 && text[at] != ')')
        --at;
    if (at <= 0 || at + 2 >= got)
        return 0;
    if (parent && std::sscanf(text + at + 3, "%ld", parent) != 1)
        *parent = -1;
    return text[at + 2];
}
