#include "imaging/PhotoDecoder.h"
#include "imaging/DecodeFailures.h"

#include "base/SystemErrorWords.h"
#include "base/Wipe.h"
#include "imaging/DrawableFormat.h"
#include "imaging/GreyAlphaTiff.h"
#include "imaging/JpegStructure.h"
#include "imaging/MetafileDecoder.h"
#include "imaging/OwnBitmapReader.h"
#include "imaging/PhotoDecodedAhead.h"
#include "imaging/PhotoModules.h"
#include "imaging/PngColourKey.h"
#include "imaging/ShrinkingJpegDecoder.h"
#include "imaging/SmoothScaling.h"
#include "imaging/WebpOrientation.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QTransform>

#include <algorithm>
#include <array>
#include <cerrno>
#include <mutex>
#include <optional>
#include <utility>

namespace umbravue::imaging {
namespace {

// The raster formats a photo may have, whatever its name says. Qt could read more (SVG among
// them, which may pull in other files); a photo is none of those.
bool isPhotoFormat(const QByteArray& format)
{
    static constexpr std::array<const char*, 7> RasterFormats = {"jpeg", "png", "bmp", "gif",
                                                                 "tiff", "ico", "webp"};
    return std::any_of(RasterFormats.begin(), RasterFormats.end(),
                       [&](const char* f) { return format == f; });
}

// Qt refuses allocations above its own limit (256 MB by default), which would cut the largest
// allowed photos; raise it to what MaxPhotoPixels needs at 32 bits a pixel.
void allowPhotoSizedAllocations()
{
    static std::once_flag once;
    std::call_once(once, [] {
        constexpr std::int64_t Mebibyte = 1024 * 1024;
        QImageReader::setAllocationLimit(int((MaxPhotoPixels * 4 + Mebibyte - 1) / Mebibyte));
    });
}

const QString CutOffJpeg = QStringLiteral("файл JPEG обрезан");

// Why the system refused the file, in Russian: Qt's own text is the system's English. Read
// from errno straight after the refusal.
QString systemReason()
{
    const int error = errno;
    if (error == 0) return QStringLiteral("ошибка системы");
    return QString::fromStdString(base::systemErrorWords(error));
}
const QString BadJpeg = QStringLiteral("ошибка в данных JPEG");

// Qt's reader says why in English: the window says what its error code means.
QString readerFailure(QImageReader::ImageReaderError error)
{
    switch (error) {
    case QImageReader::UnsupportedFormatError:
        return QStringLiteral("формат не распознан");
    case QImageReader::DeviceError:
        return QStringLiteral("файл не читается");
    default:
        return QStringLiteral("ошибка в данных изображения");
    }
}

bool exceedsPixelLimit(QSize size)
{
    return std::int64_t(size.width()) * size.height() > MaxPhotoPixels;
}

// Icons hold several pictures; the largest one is the photo.
void jumpToLargestImage(QImageReader& reader)
{
    if (reader.format() != "ico" || reader.imageCount() < 2) return;
    int best = 0;
    std::int64_t bestArea = -1;
    for (int i = 0; i < reader.imageCount(); ++i) {
        if (!reader.jumpToImage(i)) continue;
        const QSize size = reader.size();
        const std::int64_t area = std::int64_t(size.width()) * size.height();
        if (area > bestArea) {
            bestArea = area;
            best = i;
        }
    }
    reader.jumpToImage(best);
}

bool turnsQuarter(QImageIOHandler::Transformations transformation)
{
    return transformation.testFlag(QImageIOHandler::TransformationRotate90);
}

// Turns a picture decoded as stored the way the photo's orientation says, as Qt's reader
// does with automatic transformation: mirrored first, then turned a quarter clockwise.
QImage turnUpright(QImage image, QImageIOHandler::Transformations transformation)
{
    using T = QImageIOHandler::Transformation;
    if (transformation.testFlag(T::TransformationMirror) ||
        transformation.testFlag(T::TransformationFlip))
        image = std::move(image).mirrored(transformation.testFlag(T::TransformationMirror),
                                          transformation.testFlag(T::TransformationFlip));
    if (transformation.testFlag(T::TransformationRotate90))
        image = image.transformed(QTransform().rotate(90));
    return image;
}

// The JPEG from `start` on, shrunk to `target` (upright) while it is decoded as stored.
DecodedPhoto decodeShrunkJpeg(QIODevice& device, qint64 start, QSize upright, QSize target,
                              QImageIOHandler::Transformations transformation)
{
    if (!device.seek(start))
        return decodeFailure(QStringLiteral("Не удалось прочитать данные изображения"));
    const bool quarter = turnsQuarter(transformation);
    ShrunkJpeg shrunk = decodeJpegShrunk(device, quarter ? target.transposed() : target);
    if (shrunk.image.isNull())
        return decodeFailure(damagedPhotoText(shrunk.cutOff ? CutOffJpeg : BadJpeg));
    DecodedPhoto photo;
    photo.fullSize = upright;
    photo.image = turnUpright(std::move(shrunk.image), transformation);
    return photo;
}

// Some readers leave pixels they never reach as they were (a run-length bitmap that ends
// early): they decode into a picture cleared beforehand, so what they skip is index 0 or
// black, the same on every decode, instead of whatever the memory held.
QImage readIntoClearedPicture(QImageReader& reader)
{
    QImage picture;
    const QSize size = reader.size();
    const QImage::Format format = reader.imageFormat();
    if (size.isValid() && !exceedsPixelLimit(size) && format != QImage::Format_Invalid) {
        picture = QImage(size, format);
        picture.fill(0);
    }
    if (!reader.read(&picture)) return {};
    return picture;
}

// bytes: the device's content when it is held in memory, else empty (the device is walked).
// key: the transparent colour taken out of a 16-bit RGB PNG, applied once it is decoded.
DecodedPhoto decodeRaster(QByteArrayView bytes, QIODevice& device, QSize box,
                          const PngColourKey* key = nullptr)
{
    allowPhotoSizedAllocations();
    const qint64 start = device.pos();
    QImageReader reader(&device);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    if (!reader.canRead() || !isPhotoFormat(reader.format()))
        return decodeFailure(QStringLiteral("Формат изображения не распознан"));
    const bool jpeg = reader.format() == "jpeg";
    jumpToLargestImage(reader);

    const QSize stored = reader.size();
    if (stored.isValid() && exceedsPixelLimit(stored))
        return decodeFailure(photoTooLargeText(stored));
    const QImageIOHandler::Transformations transformation = reader.transformation();
    // Qt's WebP reader leaves the photo's EXIF orientation alone: it is applied here.
    const QImageIOHandler::Transformations webpTurn = reader.format() == "webp"
                                                          ? webpOrientation(device, start)
                                                          : QImageIOHandler::TransformationNone;
    const bool quarter = turnsQuarter(transformation);
    const QSize upright = quarter ? stored.transposed() : stored;

    // A JPEG larger than the box is shrunk while it is decoded, as stored, then turned
    // upright; that decoder also refuses a JPEG that was cut off.
    const bool shrinkOnLoad = jpeg && stored.isValid() && !box.isEmpty();
    const QSize target = shrinkOnLoad ? fitWithin(upright, box) : upright;
    // A JPEG at full size goes the same way: libjpeg writes the program's 32-bit pixels
    // straight into the picture, and finds a cut-off stream in the same pass.
    if (shrinkOnLoad || (jpeg && stored.isValid()))
        return decodeShrunkJpeg(device, start, upright, target, transformation);
    if (jpeg && !(bytes.isEmpty() ? jpegReachesItsEnd(device) : jpegReachesItsEnd(bytes)))
        return decodeFailure(damagedPhotoText(CutOffJpeg));

    QImage image = readIntoClearedPicture(reader);
    if (image.isNull()) return decodeFailure(damagedPhotoText(readerFailure(reader.error())));
    if (webpTurn != QImageIOHandler::TransformationNone)
        image = turnUpright(std::move(image), webpTurn);
    if (exceedsPixelLimit(image.size())) return decodeFailure(photoTooLargeText(image.size()));
    if (key) image = withColourKeyApplied(std::move(image), *key);
    image = inDrawableFormat(std::move(image));
    if (image.isNull()) return decodeFailure(noPhotoMemoryText());

    DecodedPhoto photo;
    photo.fullSize = image.size();
    if (!box.isEmpty()) {
        const QSize fitted = fitWithin(image.size(), box);
        if (fitted != image.size()) image = smoothlyScaled(image, fitted);
    }
    photo.image = std::move(image);
    return photo;
}

// A picture decoded whole, fitted into the box.
DecodedPhoto fittedPhoto(QImage image, QSize box)
{
    DecodedPhoto photo;
    photo.fullSize = image.size();
    const QSize target = fitWithin(image.size(), box);
    if (target != image.size()) image = smoothlyScaled(image, target);
    photo.image = std::move(image);
    return photo;
}

DecodedPhoto decodeMetafile(QByteArrayView bytes, QSize box)
{
    QString error;
    QImage image = renderMetafile(bytes, MaxPhotoPixels, &error);
    if (image.isNull()) return decodeFailure(error);
    return fittedPhoto(std::move(image), box);
}

// A grey TIFF with alpha; none for any other TIFF.
std::optional<DecodedPhoto> decodeGreyAlphaTiff(QByteArrayView bytes, QSize box)
{
    QString error;
    std::optional<QImage> image = readGreyAlphaTiff(bytes, &error);
    if (!image) return std::nullopt;
    if (image->isNull()) return decodeFailure(error);
    return fittedPhoto(inDrawableFormat(std::move(*image)), box);
}

DecodedPhoto decodeOwnBitmap(QByteArrayView bytes, QSize box)
{
    QString error;
    QImage image = readOwnBitmap(bytes, &error);
    if (image.isNull()) return decodeFailure(error);
    return fittedPhoto(std::move(image), box);
}

// Hands the bytes to `decode` as a buffer opened with `mode` that reads them in place:
// fromRawData does not copy them, so the decrypted bytes stay where the caller wipes them.
template <typename Decode>
DecodedPhoto decodeInPlace(QByteArrayView bytes, QIODevice::OpenMode mode, Decode&& decode)
{
    const QByteArray view = QByteArray::fromRawData(bytes.data(), bytes.size());
    QBuffer buffer;
    buffer.setData(view);
    if (!buffer.open(mode))
        return decodeFailure(QStringLiteral("Не удалось прочитать данные изображения"));
    return std::forward<Decode>(decode)(buffer);
}

// Decodes bytes in memory with Qt's readers.
DecodedPhoto decodeRasterBytes(QByteArrayView bytes, QSize box, const PngColourKey* key = nullptr)
{
    return decodeInPlace(bytes, QIODevice::ReadOnly,
                         [&](QIODevice& buffer) { return decodeRaster(bytes, buffer, box, key); });
}

// Decodes bytes in memory with a module's library.
DecodedPhoto decodeModuleBytes(ModuleFormat format, QByteArrayView bytes, QSize box)
{
    return decodeInPlace(bytes, QIODevice::ReadOnly | QIODevice::Unbuffered,
                         [&](QIODevice& buffer) { return decodeWithModule(format, buffer, box); });
}

// Reads the rest of the device whole, decodes it and wipes what was read.
DecodedPhoto decodeWholeDevice(QIODevice& device, QSize box)
{
    QByteArray whole(device.size() - device.pos(), '\0');
    whole.resize(std::max<qint64>(device.read(whole.data(), whole.size()), 0));
    DecodedPhoto photo = decodePhotoBytes(whole, box);
    base::wipe(whole.data(), std::size_t(whole.size()));
    return photo;
}

}  // namespace

DecodedPhoto decodePhotoBytes(QByteArrayView bytes, QSize box)
{
    if (bytes.isEmpty()) return decodeFailure(QStringLiteral("Файл пуст"));
    if (looksLikeMetafile(bytes)) return decodeMetafile(bytes, box);
    if (const ModuleFormat format = sniffModuleFormat(bytes, readAtIn(bytes));
        format != ModuleFormat::None)
        return decodeModuleBytes(format, bytes, box);
    if (ownsBitmap(bytes)) return decodeOwnBitmap(bytes, box);
    if (looksLikeTiff(bytes))
        if (std::optional<DecodedPhoto> photo = decodeGreyAlphaTiff(bytes, box)) return *photo;
    if (std::optional<KeyedPng> keyed = separateColourKey(bytes)) {
        DecodedPhoto photo = decodeRasterBytes(keyed->withoutKey, box, &keyed->key);
        base::wipe(keyed->withoutKey.data(), std::size_t(keyed->withoutKey.size()));
        return photo;
    }
    return decodeRasterBytes(bytes, box);
}

DecodedPhoto decodePhotoDevice(QIODevice& device, QSize box)
{
    if (device.size() == 0) return decodeFailure(QStringLiteral("Файл пуст"));
    QByteArray head(std::max(MetafileSniffBytes, ModuleSniffBytes), '\0');
    head.resize(std::max<qint64>(device.peek(head.data(), head.size()), 0));
    if (const ModuleFormat format = sniffModuleFormat(head, readAtIn(device));
        format != ModuleFormat::None) {
        base::wipe(head.data(), std::size_t(head.size()));
        return decodeWithModule(format, device, box);
    }
    // Metafiles are drawings of a few kilobytes, a 16-bit RGB PNG may have to lose its
    // transparent colour before it is decoded, and the bitmaps of the program's own reader are
    // read from memory, as is a TIFF, whose kind its directory (often at the end) tells: all
    // are read whole, decoded, then wiped.
    const bool readWhole =
        looksLikeMetafile(head) || isDeepRgbPng(head) || ownsBitmap(head) || looksLikeTiff(head);
    base::wipe(head.data(), std::size_t(head.size()));
    if (!readWhole) return decodeRaster({}, device, box);
    return decodeWholeDevice(device, box);
}

DecodedPhoto decodePhotoFile(const QString& path, QSize box)
{
    if (std::optional<DecodedPhoto> ahead = PhotoDecodedAhead::take(path, box))
        return std::move(*ahead);
    return decodePhotoFileAsItIs(path, box);
}

DecodedPhoto decodePhotoFileAsItIs(const QString& path, QSize box)
{
    if (!QFileInfo(path).isFile())
        return decodeFailure(QStringLiteral("Файл не найден: %1").arg(path));
    QFile file(path);
    errno = 0;
    if (!file.open(QIODevice::ReadOnly))
        return decodeFailure(
            QStringLiteral("Не удалось открыть файл %1: %2").arg(path, systemReason()));
    // A camera's raw file is tens of megabytes of sensor data, of which showing it needs the
    // headers and the preview: it is read from the file as it is decoded.
    QByteArray head(ModuleSniffBytes, '\0');
    head.resize(std::max<qint64>(file.peek(head.data(), head.size()), 0));
    if (sniffModuleFormat(head, readAtIn(file)) == ModuleFormat::CameraRaw)
        return decodeWithModule(ModuleFormat::CameraRaw, file, box);
    // Read whole and closed at once: the file is not held open while the photo is decoded.
    errno = 0;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return decodeFailure(
            QStringLiteral("Не удалось прочитать файл %1: %2").arg(path, systemReason()));
    file.close();
    return decodePhotoBytes(bytes, box);
}

}  // namespace umbravue::imaging
