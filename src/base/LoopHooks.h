#pragma once
// What a long loop (batch encryption, export of all photos, the tools' all-file runs) asks
// of its caller once per photo: whether to stop, and the progress. A window's job carries
// them over to the window's thread; a test or the command-line companion passes its own.
// Every hook may be left empty.
#include <cstdint>
#include <functional>

namespace umbravue::base {

struct LoopHooks {
    std::function<bool()> stopRequested;
    std::function<void(std::int64_t maximum)> progressMaximum;
    std::function<void(std::int64_t position)> progressPosition;

    bool stop() const { return stopRequested && stopRequested(); }
    void maximum(std::int64_t value) const
    {
        if (progressMaximum) progressMaximum(value);
    }
    void position(std::int64_t value) const
    {
        if (progressPosition) progressPosition(value);
    }
};

}  // namespace umbravue::base
