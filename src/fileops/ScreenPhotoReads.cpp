#include "fileops/ScreenPhotoReads.h"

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

ScreenPhoto readEncryptedPhotoForScreen(const PhotoKeys& keys, const std::string& path, QSize box,
                                        const std::atomic_bool& stop)
{
    ScreenPhoto photo;
    photo.path = path;
    try {
        EncryptedPhotoSource source(keys, path);
        photo.verdict = int(source.result());
        photo.format = int(source.format());
        if (source.result() != cipher::ReadResult::Ok) return photo;
        const std::optional<base::SecretBuffer> bytes = source.readWhole();
        if (!bytes) {
            photo.verdict = int(cipher::ReadResult::Damaged);
            return photo;
        }
        if (!stop) photo.decoded = imaging::decodePhotoBytes(*bytes, box);
    } catch (...) {
        photo.error = std::current_exception();
    }
    return photo;
}

}  // namespace umbravue::fileops
