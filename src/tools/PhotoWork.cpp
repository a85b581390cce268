#include "tools/PhotoWork.h"

#include "base/FileNames.h"
#include "base/SafeOutputFile.h"
#include "fileops/FileCommands.h"
#include "fileops/FileMessages.h"
#include "imaging/AreaShrinker.h"
#include "imaging/FilePaths.h"
#include "imaging/PhotoDecoder.h"
#include "imaging/PhotoEncoder.h"
#include "imaging/SmoothScaling.h"

#include <QFile>
#include <QImageReader>

#include <cstdint>
#include <mutex>
#include <optional>

namespace umbravue::tools {

namespace {

// Decodes on any worker thread (the decoder draws metafiles one at a time itself).
imaging::DecodedPhoto decodeSource(const std::filesystem::path& source, QSize box = {})
{
    return imaging::decodePhotoFile(fromFsPath(source), box);
}

FileResult save(const QImage& image, const std::filesystem::path& target,
                imaging::EncoderId encoder, std::optional<int> quality)
{
    QByteArray bytes;
    const imaging::SaveStatus status = imaging::encodePhoto(image, encoder, quality, &bytes);
    if (!status.ok()) return FileResult::failed(status.error);
    try {
        base::SafeOutputFile out(target, base::ExistingTarget::Refuse);
        out.write(bytes.constData(), std::size_t(bytes.size()));
        // A name taken meanwhile by someone else: passed over like any taken name. The caller
        // syncs the folder once (a run: at its end), not once a photo.
        if (fileops::commitNewFile(out, base::FolderSync::ByCaller) != fileops::Outcome::Done)
            return FileResult::skipped(PassReason::NameTaken);
    } catch (const std::exception& error) {
        return FileResult::failed(QString::fromStdString(fileops::errorText(error)));
    }
    return FileResult::written();
}

// The upright size a photo announces, read from its header only; nothing where the header
// does not tell (metafiles).
std::optional<QSize> announcedUprightSize(const std::filesystem::path& source)
{
    QImageReader reader(fromFsPath(source));
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    const QSize stored = reader.size();
    if (!stored.isValid()) return std::nullopt;
    return reader.transformation().testFlag(QImageIOHandler::TransformationRotate90)
               ? stored.transposed()
               : stored;
}

FileResult scaleDecoded(imaging::DecodedPhoto decoded, QSize size,
                        const std::filesystem::path& target, imaging::EncoderId encoder)
{
    if (!decoded.ok()) return FileResult::failed(decoded.error);
    // Refused before the picture that large is drawn.
    if (const std::optional<QString> refusal = imaging::sizeRefusal(encoder, size))
        return FileResult::failed(*refusal);
    const QImage scaled = scaledExactly(decoded.image, size);
    if (scaled.isNull()) return FileResult::failed(QStringLiteral("Нет памяти для изображения"));
    return save(scaled, target, encoder, std::nullopt);
}

// Decodes at the smallest size that still covers `size` where the format allows (JPEG
// shrinks while it decodes), else at full size.
imaging::DecodedPhoto decodeFor(const std::filesystem::path& source, QSize size)
{
    const std::optional<QSize> announced = announcedUprightSize(source);
    const bool shrinks =
        announced && size.width() <= announced->width() && size.height() <= announced->height();
    // The box keeps the photo's proportion, so it is widened to cover both sides of `size`.
    const QSize box = shrinks ? announced->scaled(size, Qt::KeepAspectRatioByExpanding) : QSize();
    return decodeSource(source, box);
}

// A copy or move: done, or passed over for a source gone or a target taken meanwhile.
FileResult resultOf(fileops::Outcome outcome)
{
    switch (outcome) {
    case fileops::Outcome::Done:
        return FileResult::written();
    case fileops::Outcome::NoFile:
        return FileResult::skipped(PassReason::FileGone);
    default:  // TargetExists, the only other outcome of a copy or a move
        return FileResult::skipped(PassReason::NameTaken);
    }
}

}  // namespace

QImage scaledExactly(const QImage& image, QSize size)
{
    if (image.size() == size) return image;
    const bool shrinks = size.width() <= image.width() && size.height() <= image.height();
    if (!shrinks || image.hasAlphaChannel()) return imaging::smoothlyScaled(image, size);
    const QImage source = image.convertToFormat(QImage::Format_RGB32);
    imaging::AreaShrinker shrinker(source.size(), size);
    for (int y = 0; y < source.height(); ++y)
        shrinker.addLine(reinterpret_cast<const std::uint32_t*>(source.constScanLine(y)));
    return shrinker.take();
}

FileResult compressPhoto(const std::filesystem::path& source, const std::filesystem::path& target,
                         int quality)
{
    const imaging::DecodedPhoto decoded = decodeSource(source);
    if (!decoded.ok()) return FileResult::failed(decoded.error);
    return save(decoded.image, target, imaging::EncoderId::Jpeg, quality);
}

FileResult convertPhoto(const std::filesystem::path& source, const std::filesystem::path& target,
                        imaging::EncoderId encoder)
{
    if (encoder == imaging::EncoderId::None) return FileResult::failed(imaging::noEncoderText());
    // A photo its header shows too large for the format fails before it is decoded: decoding
    // it costs much and ends in the same failure. Only a format with a limit reads the header.
    if (imaging::limitsSides(encoder)) {
        const std::optional<QSize> announced = announcedUprightSize(source);
        if (const std::optional<QString> refusal =
                announced ? imaging::sizeRefusal(encoder, *announced) : std::nullopt)
            return FileResult::failed(*refusal);
    }
    const imaging::DecodedPhoto decoded = decodeSource(source);
    if (!decoded.ok()) return FileResult::failed(decoded.error);
    return save(decoded.image, target, encoder, std::nullopt);
}

FileResult scalePhotoToSize(const std::filesystem::path& source,
                            const std::filesystem::path& target, QSize size,
                            imaging::EncoderId encoder)
{
    if (encoder == imaging::EncoderId::None) return FileResult::failed(imaging::noEncoderText());
    return scaleDecoded(decodeFor(source, size), size, target, encoder);
}

FileResult scalePhotoByFactor(const std::filesystem::path& source,
                              const std::filesystem::path& target, double factor,
                              imaging::EncoderId encoder)
{
    if (encoder == imaging::EncoderId::None) return FileResult::failed(imaging::noEncoderText());
    const auto fits = [factor](QSize full) {
        const ScaledSize reduced = reducedSize(full, factor);
        return checkSize(reduced.width, reduced.height, MaxPreviewSide) == SizeCheck::Fits
                   ? std::optional<QSize>(reduced.toQSize())
                   : std::nullopt;
    };
    if (const std::optional<QSize> announced = announcedUprightSize(source)) {
        const std::optional<QSize> size = fits(*announced);
        if (!size) return FileResult::skipped(PassReason::SizeOutOfRange);
        imaging::DecodedPhoto decoded = decodeFor(source, *size);
        // The header's size is trusted only where the decoder agrees with it.
        if (!decoded.ok() || decoded.fullSize == *announced)
            return scaleDecoded(std::move(decoded), *size, target, encoder);
    }
    imaging::DecodedPhoto decoded = decodeSource(source);
    if (!decoded.ok()) return FileResult::failed(decoded.error);
    const std::optional<QSize> size = fits(decoded.fullSize);
    if (!size) return FileResult::skipped(PassReason::SizeOutOfRange);
    return scaleDecoded(std::move(decoded), *size, target, encoder);
}

FileResult copyPhotoFile(const std::filesystem::path& source, const std::filesystem::path& target)
{
    return resultOf(fileops::copyPhoto(source, target));
}

FileResult movePhotoFile(const std::filesystem::path& source, const std::filesystem::path& target)
{
    return resultOf(fileops::movePhoto(source, target));
}

}  // namespace umbravue::tools
