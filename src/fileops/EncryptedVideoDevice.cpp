#include "fileops/EncryptedVideoDevice.h"

#include "base/FileError.h"
#include "base/Wipe.h"
#include "browse/VideoRecognition.h"

#include <array>
#include <cstdint>

namespace umbravue::fileops {

bool holdsVideo(EncryptedPhotoSource& source)
{
    std::array<std::uint8_t, browse::VideoHeadBytes> head{};
    std::size_t got = 0;
    try {
        source.seek(0);
        got = source.read(head);
        source.seek(0);
    } catch (const base::FileError&) {
        got = 0;  // a photo that cannot be read is shown, or refused, as a photo
    }
    const bool video = browse::looksLikeVideo(std::span<const std::uint8_t>(head.data(), got));
    base::wipe(head.data(), head.size());
    return video;
}

}  // namespace umbravue::fileops
