// umbravue: starts the window program with the allocator set to wipe freed memory. The C
// library reads that setting only when a process starts, so the window program started on its
// own runs itself a second time, loading all of its libraries twice; this program loads none
// of them, sets it, and starts the window program once, with the arguments it was given.
#include "base/FreedMemoryTunables.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <unistd.h>

int main(int /*argc*/, char** argv)
{
    umbravue::base::putFreedMemoryTunables();
    // The window program lies where the build and the install put it relative to this one:
    // found from this program's own file, never from PATH, the arguments or the environment.
    char path[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (length > 0) path[length] = '\0';
    char* slash = length > 0 ? std::strrchr(path, '/') : nullptr;
    const std::size_t folder = slash ? std::size_t(slash - path) + 1 : 0;
    const std::size_t tail = sizeof UMBRAVUE_WINDOW_PROGRAM_FROM_LAUNCHER;
    if (!slash || folder + tail > sizeof path) {
        std::fputs("umbravue: the program's own file cannot be read from /proc/self/exe\n", stderr);
        return 127;
    }
    std::memcpy(path + folder, UMBRAVUE_WINDOW_PROGRAM_FROM_LAUNCHER, tail);
    ::execv(path, argv);
    std::fprintf(stderr, "umbravue: cannot start %s: %s\n", path, std::strerror(errno));
    return 127;
}
