/*
 * Reads the first bytes of a photo, still encrypted or already written out, and lets the browse
 * module name the video container.
 */
#include "fileops/PlainVideoHead.h"

#include "base/FileError.h"

#include <array>
#include <cstdint>

namespace umbravue::fileops {

browse::VideoContainer videoContainerOf(EncryptedPhotoSource& source)
{
    if (source.result() != cipher::ReadResult::Ok) return browse::VideoContainer::None;
    // A video's first bytes are no secret worth wiping: they name its container and brands.
    std::array<std::uint8_t, browse::VideoHeadBytes> head{};
    std::size_t got = 0;
    try {
        source.seek(0);
        got = source.read(head);
    } catch (const base::FileError&) {
        got = 0;
    }
    // Outside the try, so the source is rewound after a failed read too.
    source.seek(0);
    // Only the bytes really read are judged, not the zeros that fill the rest.
    return browse::videoContainerOf(std::span(head).first(got));
}

browse::VideoContainer videoContainerOfWritten(base::SafeOutputFile& file)
{
    std::array<std::uint8_t, browse::VideoHeadBytes> head{};
    const std::size_t got = file.readBack(head.data(), head.size(), 0);
    return browse::videoContainerOf(std::span(head).first(got));
}

}  // namespace umbravue::fileops
