#include "fileops/ThumbnailLoads.h"

#include "base/FileError.h"
#include "base/InputFile.h"
#include "browse/ThumbnailSheet.h"
#include "imaging/PhotoDecoder.h"

#include <QByteArray>
#include <QByteArrayView>

namespace umbravue::fileops {
namespace {

std::string notShownText(const std::filesystem::path& path, cipher::ReadResult result)
{
    const char* why =
        result == cipher::ReadResult::WrongCode ? "encrypted with another code" : "damaged header";
    return path.string() + ": " + why;
}

// What opening the photo would report for a path that holds no regular file.
[[noreturn]] void throwNoPhotoFile(const std::filesystem::path& path)
{
    std::error_code ignored;
    if (std::filesystem::exists(path, ignored))
        throw base::FileError(path, base::FileFault::NotRegularFile);
    throw base::FileError(path, std::make_error_code(std::errc::no_such_file_or_directory));
}

// The decoder shrinks to the 206 x 206 box while it decodes (a JPEG at the smallest of
// libjpeg's scales that still covers it); the last smooth step gives the cell's exact size,
// which may differ from the decoder's fit by a pixel and is larger for a small photo.
QImage thumbnailOf(QByteArrayView bytes, const std::filesystem::path& path)
{
    const QSize box(browse::ThumbnailBox, browse::ThumbnailBox);
    imaging::DecodedPhoto decoded = imaging::decodePhotoBytes(bytes, box);
    if (!decoded.ok()) throw UndecodablePhoto(path, decoded.error.toStdString());
    const browse::ThumbnailFit fit =
        browse::fitThumbnail(decoded.fullSize.width(), decoded.fullSize.height());
    const QSize size(fit.width, fit.height);
    if (decoded.image.size() == size) return std::move(decoded.image);
    return decoded.image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

}  // namespace

EncryptedPhotoNotShown::EncryptedPhotoNotShown(const std::filesystem::path& path,
                                               cipher::ReadResult result)
    : std::runtime_error(notShownText(path, result)), result_(result)
{
}

QImage loadPlainThumbnail(const std::string& path)
{
    base::InputFile file(path);  // throws the system's reason: no such file, no permission
    if (!file.isRegular()) throwNoPhotoFile(path);
    QByteArray bytes(qsizetype(file.size()), Qt::Uninitialized);
    file.readExactly(reinterpret_cast<std::uint8_t*>(bytes.data()), std::size_t(bytes.size()));
    return thumbnailOf(bytes, path);
}

QImage loadEncryptedThumbnail(const std::string& path, const cipher::KeyTables& keys)
{
    // Deciphered into wiping memory; the bytes are decoded in place and wiped when `photo`
    // goes, so nothing decrypted outlives the thumbnail's making.
    const cipher::EncryptedPhoto photo = cipher::readEncryptedPhoto(keys, path);
    switch (photo.result) {
    case cipher::ReadResult::Missing:
        throwNoPhotoFile(path);
    case cipher::ReadResult::WrongCode:
    case cipher::ReadResult::Damaged:
        throw EncryptedPhotoNotShown(path, photo.result);
    case cipher::ReadResult::Ok:
        break;
    }
    return thumbnailOf(QByteArrayView(reinterpret_cast<const char*>(photo.bytes.data()),
                                      qsizetype(photo.bytes.size())),
                       path);
}

}  // namespace umbravue::fileops
