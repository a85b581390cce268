#include "fileops/ThumbnailLoads.h"

#include "base/FileError.h"
#include "base/InputFile.h"
#include "browse/ThumbnailSheet.h"
#include "browse/VideoRecognition.h"
#include "fileops/FileMessages.h"
#include "fileops/FileopsLog.h"
#include "fileops/PlainVideoHead.h"
#include "fileops/RandomAccessDevice.h"
#include "imaging/PhotoDecoder.h"
#include "imaging/SmoothScaling.h"
#include "imaging/VideoPicture.h"

namespace umbravue::fileops {
namespace {

std::string notShownText(const std::filesystem::path& path, cipher::ReadResult result)
{
    const char* why = result == cipher::ReadResult::WrongCode ? "encrypted with another code"
                      : result == cipher::ReadResult::NotAuthenticated
                          ? "older format, not authenticated"
                          : "damaged header";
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

// A plain photo file as a random-access device, read where the decoder reads: a JPEG larger
// than its thumbnail streams through the decoder and is never whole in memory.
class PlainFileDevice : public RandomAccessDevice {
public:
    explicit PlainFileDevice(base::InputFile& file) : file_(file), size_(qint64(file.size())) {}
    qint64 size() const override { return size_; }

protected:
    std::size_t readAt(char* data, std::size_t size, std::uint64_t offset) override
    {
        return file_.readAt(reinterpret_cast<std::uint8_t*>(data), size, offset);
    }

private:
    base::InputFile& file_;
    qint64 size_;
};

constexpr QSize ThumbnailBox(browse::ThumbnailBox, browse::ThumbnailBox);

// The decoder has shrunk the photo to the 206 x 206 box while it decoded (a JPEG at the
// smallest of libjpeg's scales that still covers it); the last smooth step gives the cell's
// exact size, which may differ from the decoder's fit by a pixel and is larger for a small
// photo.
QImage thumbnailOf(imaging::DecodedPhoto decoded, const std::filesystem::path& path)
{
    if (!decoded.ok()) throw UndecodablePhoto(path, decoded.error.toStdString());
    const browse::ThumbnailFit fit =
        browse::fitThumbnail(decoded.fullSize.width(), decoded.fullSize.height());
    const QSize size(fit.width, fit.height);
    if (decoded.image.size() == size) return std::move(decoded.image);
    return imaging::smoothlyScaled(decoded.image, size);
}

// A video's cell: the neutral picture with the play mark, in the cell's size for a 16:9
// frame. Frames drawn from the video itself take its place here.
QImage videoThumbnail()
{
    const browse::ThumbnailFit fit = browse::fitThumbnail(imaging::VideoPlaceholderSize.width(),
                                                          imaging::VideoPlaceholderSize.height());
    return imaging::videoPlaceholder(QSize(fit.width, fit.height));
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
    if (browse::isVideoFile(path)) return videoThumbnail();
    PlainFileDevice device(file);
    return thumbnailOf(imaging::decodePhotoDevice(device, ThumbnailBox), path);
}

QImage loadEncryptedThumbnail(const std::string& path, const PhotoKeys& keys)
{
    EncryptedPhotoSource source(keys, path);
    switch (source.result()) {
    case cipher::ReadResult::Missing:
        throwNoPhotoFile(path);
    case cipher::ReadResult::WrongCode:
    case cipher::ReadResult::Damaged:
    case cipher::ReadResult::NotAuthenticated:
        throw EncryptedPhotoNotShown(path, source.result());
    case cipher::ReadResult::Ok:
        break;
    }
    // A video is never read whole: it may be gigabytes.
    if (videoContainerOf(source) != browse::VideoContainer::None) return videoThumbnail();
    // Authenticated whole before the decoder sees a byte of it: no read fails inside a decoder,
    // and no part of a photo with a changed byte anywhere is drawn.
    const std::optional<base::SecretBuffer> bytes = source.readWhole();
    if (!bytes) throw EncryptedPhotoNotShown(path, cipher::ReadResult::Damaged);
    return thumbnailOf(imaging::decodePhotoBytes(*bytes, ThumbnailBox), path);
}

QImage thumbnailOrEmptyFrame(const std::function<QImage()>& load)
{
    try {
        return load();
    } catch (const base::FileError& error) {
        qCInfo(fileopsLog) << "empty frame: the photo's file cannot be read:"
                           << QString::fromStdString(error.code().message());
    } catch (const UndecodablePhoto&) {
        qCInfo(fileopsLog) << "empty frame: the photo does not decode";
    } catch (const EncryptedPhotoNotShown& notShown) {
        qCInfo(fileopsLog) << "empty frame: the encrypted photo is of another code, damaged or"
                           << "not authenticated,"
                           << "result" << int(notShown.result());
    }
    return {};
}

}  // namespace umbravue::fileops
