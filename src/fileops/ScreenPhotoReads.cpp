#include "fileops/ScreenPhotoReads.h"

#include "fileops/PlainVideoHead.h"
#include "fileops/ShownPhotoNames.h"
#include "imaging/FilePaths.h"

namespace umbravue::fileops {

ScreenPhoto readPlainPhotoForScreen(const std::string& path, QSize box)
{
    ScreenPhoto photo;
    photo.path = path;
    try {
        photo.decoded = imaging::decodePhotoFile(fromFsPath(path), box);
    } catch (...) {
        photo.error = std::current_exception();
    }
    return photo;
}

namespace {

// The photo's plain bytes, or nothing with the verdict that says why.
std::optional<base::SecretBuffer> plainBytesOf(const PhotoKeys& keys, ScreenPhoto& photo)
{
    EncryptedPhotoSource source(keys, photo.path);
    photo.verdict = int(source.result());
    photo.format = int(source.format());
    if (source.result() != cipher::ReadResult::Ok) return std::nullopt;
    // The status line shows the name sealed inside, without reading the file again.
    rememberOpenedPhoto(programShownPhotoNames(), photo.path, source);
    // A video is told by its first plain bytes and never read whole: it may be gigabytes.
    if (videoContainerOf(source) != browse::VideoContainer::None) {
        photo.video = true;
        return std::nullopt;
    }
    std::optional<base::SecretBuffer> bytes = source.readWhole();
    if (!bytes) photo.verdict = int(cipher::ReadResult::Damaged);
    return bytes;
}

}  // namespace

ScreenPhoto readEncryptedPhotoForScreen(const PhotoKeys& keys, const std::string& path, QSize box,
                                        const std::atomic_bool& stop,
                                        const std::function<void()>& keysDone)
{
    ScreenPhoto photo;
    photo.path = path;
    try {
        std::optional<base::SecretBuffer> bytes;
        try {
            bytes = plainBytesOf(keys, photo);
        } catch (...) {
            keysDone();
            throw;
        }
        keysDone();
        if (bytes && !stop) photo.decoded = imaging::decodePhotoBytes(*bytes, box);
    } catch (...) {
        photo.error = std::current_exception();
    }
    return photo;
}

}  // namespace umbravue::fileops
