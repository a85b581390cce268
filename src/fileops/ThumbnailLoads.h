#pragma once
// The thumbnails of the preview windows' sheet: a plain photo read as the decoder goes, an
// encrypted one deciphered and authenticated whole in memory first; decoded shrinking on load
// and scaled to the exact size of its cell. A video, plain or encrypted, gets the neutral
// picture with the play mark (imaging/VideoPicture.h) and is not read beyond its header.
#include "cipher/EncryptedPhotoFile.h"
#include "fileops/DecryptedExport.h"  // UndecodablePhoto
#include "fileops/EncryptedPhotoSource.h"

#include <QImage>

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>

namespace umbravue::fileops {

// An encrypted photo that is not shown: written under another code (WrongCode), with a
// header no writer makes or sealed bytes that do not open (Damaged), or of the older format
// where only sealed photos are read (NotAuthenticated). The viewer shows these as its status; the sheet leaves
// their frame empty.
class EncryptedPhotoNotShown : public std::runtime_error {
public:
    EncryptedPhotoNotShown(const std::filesystem::path& path, cipher::ReadResult result);
    cipher::ReadResult result() const { return result_; }

private:
    cipher::ReadResult result_;
};

// A photo's thumbnail, decoded shrinking on load and scaled to browse::fitThumbnail's size
// (at most 206 x 206). Throws as opening the photo in its viewer does (base::FileError with the
// system's error for a missing or unreadable file, the decoder's error for bytes that do not
// decode). Safe to call from several threads at once.
//
// The errors in detail: base::FileError (no such file, a folder or device in its place, a
// file that cannot be opened or read), UndecodablePhoto (bytes that are no photo), and for an
// encrypted photo EncryptedPhotoNotShown. The decrypted bytes stay in memory the program wipes
// when it frees them and are never written anywhere. The key tables are only read; they must
// not change while loads run.
QImage loadPlainThumbnail(const std::string& path);
QImage loadEncryptedThumbnail(const std::string& path, const PhotoKeys& keys);

// The picture of one cell of a sheet: what the load gives, or a null image, which leaves the
// cell's frame empty, for a photo the sheet cannot show (gone or unreadable, bytes that are no
// photo or of an unknown kind, another code, a damaged header, not authenticated). The build goes on past such a
// photo; any other error goes on to the caller.
QImage thumbnailOrEmptyFrame(const std::function<QImage()>& load);

}  // namespace umbravue::fileops
