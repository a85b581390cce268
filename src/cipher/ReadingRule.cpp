/*
 * Turns older-format photos away by mode before their content is read, and keeps the session's
 * mode in one atomic shared across threads.
 */
#include "cipher/ReadingRule.h"

#include <atomic>

namespace umbravue::cipher {

namespace {

std::atomic<ReadingMode>& programMode()
{
    static std::atomic<ReadingMode> mode{ReadingMode::BothFormats};
    return mode;
}

}  // namespace

std::optional<ReadResult> refusedUnread(ReadingMode mode, PhotoFormat format,
                                        const std::filesystem::path& path)
{
    if (mode == ReadingMode::BothFormats || format == PhotoFormat::Sealed) return std::nullopt;
    // With an error code, a failed check yields false instead of throwing, so the format's reader
    // judges the path.
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
    return ReadResult::NotAuthenticated;
}

ReadingMode programReadingMode()
{
    return programMode().load();
}

void setProgramReadingMode(ReadingMode mode)
{
    programMode().store(mode);
}

}  // namespace umbravue::cipher
