#pragma once
// Which files are videos. A name with a video extension only makes a file a candidate; its
// first bytes decide: an ISO media file (MP4, QuickTime, 3GPP) with a video brand, a Matroska
// or WebM file by its EBML header, or an AVI file by its RIFF header. HEIF, AVIF and camera
// RAW files are ISO media files too, but their brands are a photo's, so they stay photos.
#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

namespace umbravue::browse {

// The extensions a video may have, compared after ASCII capitals are made small.
inline constexpr std::array<std::string_view, 7> VideoExtensions{".mp4", ".mov",  ".m4v", ".3gp",
                                                                 ".mkv", ".webm", ".avi"};

bool isVideoExtension(std::string_view extension);
// A file name whose extension is one of VideoExtensions: a candidate, not yet a video.
bool isVideoFileName(std::string_view fileName);

enum class VideoContainer : std::uint8_t {
    None,      // not a video this program takes
    IsoMedia,  // MP4, M4V, QuickTime MOV, 3GPP
    Matroska,  // MKV
    WebM,
    Avi,
};

// How many leading bytes the rule looks at; fewer are enough when the file is shorter.
inline constexpr std::size_t VideoHeadBytes = 512;

// The container the leading bytes of a file show; None for anything else (a photo, random
// bytes, a file cut before its header is complete).
VideoContainer videoContainerOf(std::span<const std::uint8_t> head);

inline bool looksLikeVideo(std::span<const std::uint8_t> head)
{
    return videoContainerOf(head) != VideoContainer::None;
}

// Reads the first VideoHeadBytes of the file at `path` and tells its container. A file that
// cannot be opened or read, or is no regular file, gives None; nothing is thrown.
VideoContainer videoContainerOfFile(const std::filesystem::path& path);

// A file whose name has a video extension and whose first bytes show a video container.
bool isVideoFile(const std::filesystem::path& path);

}  // namespace umbravue::browse
