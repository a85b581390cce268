#pragma once
// For tests of a write the system refuses: while alive, no file of this process grows past
// a few bytes, and writes beyond fail with EFBIG as the kernel tells them (its signal
// ignored), as on a full disk. Unprivileged and root alike.
#include <csignal>
#include <sys/resource.h>

namespace umbravue::testing {

class TinyFileSizeLimit {
public:
    TinyFileSizeLimit()
    {
        ::getrlimit(RLIMIT_FSIZE, &previous_);
        previousSignal_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit tiny = previous_;
        tiny.rlim_cur = 16;
        ::setrlimit(RLIMIT_FSIZE, &tiny);
    }
    ~TinyFileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &previous_);
        std::signal(SIGXFSZ, previousSignal_);
    }
    TinyFileSizeLimit(const TinyFileSizeLimit&) = delete;
    TinyFileSizeLimit& operator=(const TinyFileSizeLimit&) = delete;

private:
    rlimit previous_{};
    void (*previousSignal_)(int) = SIG_DFL;
};

}  // namespace umbravue::testing
