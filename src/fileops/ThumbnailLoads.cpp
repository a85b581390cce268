#include "fileops/ThumbnailLoads.h"

#include "base/FileError.h"
#include "base/InputFile.h"
#include "browse/ThumbnailSheet.h"
#include "browse/VideoRecognition.h"
#include "fileops/EncryptedPhotoDevice.h"
#include "fileops/FileMessages.h"
#include "fileops/FileopsLog.h"
#include "fileops/PlainVideoHead.h"
#include "fileops/RandomAccessDevice.h"
#include "imaging/LazyModules.h"
#include "imaging/PhotoDecoder.h"
#include "imaging/SmoothScaling.h"
#include "imaging/VideoPicture.h"
#include "imaging/VideoPlayback.h"

#include <array>
#include <cstdint>
#include <span>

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

// A video's cell shows its first frame that is not almost black, with the play mark. Its
// player reads the device where it needs to, as the viewer's does. A video that gives no
// frame (cut, or of a codec the player lacks) still shows as a video: the neutral picture.
QImage videoThumbnail(QIODevice& device, const std::filesystem::path& path, bool encrypted)
{
    QString error;
    const imaging::VideoModule* module = imaging::videoModule(&error);
    if (!module) throw UndecodablePhoto(path, error.toStdString());
    const imaging::VideoStill still = module->still(device, ThumbnailBox, -1);
    if (encrypted && still.failure == imaging::VideoFailure::Damaged)
        throw EncryptedPhotoNotShown(path, cipher::ReadResult::Damaged);
    const QSize frame = still.image.isNull() ? imaging::VideoPlaceholderSize : still.frameSize;
    const browse::ThumbnailFit fit = browse::fitThumbnail(frame.width(), frame.height());
    const QSize cell(fit.width, fit.height);
    if (still.image.isNull()) return imaging::videoPlaceholder(cell);
    QImage picture = imaging::smoothlyScaled(still.image, cell);
    imaging::drawPlayMark(picture);
    return picture;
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
    PlainFileDevice device(file);
    if (browse::isVideoFile(path)) return videoThumbnail(device, path, false);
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
    if (videoContainerOf(source) != browse::VideoContainer::None) {
        // Never read whole, it may be gigabytes: deciphered as it is read, and a sealed chunk
        // that does not open fails the read.
        EncryptedPhotoDevice device(source);
        return videoThumbnail(device, path, true);
    }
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
