#include "tools/PhotoWork.h"

#include "base/SafeOutputFile.h"
#include "fileops/FileCommands.h"
#include "fileops/FileMessages.h"
#include "imaging/AreaShrinker.h"
#include "imaging/PhotoDecoder.h"
#include "imaging/PhotoEncoder.h"

#include <QFile>
#include <QImageReader>

#include <cstdint>
#include <optional>

namespace umbravue::tools {

namespace {

QString qtPath(const std::filesystem::path& path)
{
    return QFile::decodeName(QByteArray::fromStdString(path.native()));
}

FileResult save(const QImage& image, const std::filesystem::path& target,
                imaging::EncoderId encoder, std::optional<int> quality)
{
    const imaging::SaveStatus status =
        imaging::savePhoto(image, qtPath(target), encoder, quality, base::ExistingTarget::Refuse);
    if (status.ok()) return FileResult::written();
    // A name taken meanwhile by someone else: passed over like any taken name.
    if (status.code == imaging::SaveStatus::Code::TargetExists) return FileResult::skipped();
    return FileResult::failed(status.error);
}

// The upright size a photo announces, read from its header only; nothing where the header
// does not tell (metafiles).
std::optional<QSize> announcedUprightSize(const std::filesystem::path& source)
{
    QImageReader reader(qtPath(source));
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
    return imaging::decodePhotoFile(qtPath(source), box);
}

}  // namespace

QImage scaledExactly(const QImage& image, QSize size)
{
    if (image.size() == size) return image;
    const bool shrinks = size.width() <= image.width() && size.height() <= image.height();
    if (!shrinks || image.hasAlphaChannel())
        return image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QImage source = image.convertToFormat(QImage::Format_RGB32);
    imaging::AreaShrinker shrinker(source.size(), size);
    for (int y = 0; y < source.height(); ++y)
        shrinker.addLine(reinterpret_cast<const std::uint32_t*>(source.constScanLine(y)));
    return shrinker.take();
}

FileResult compressPhoto(const std::filesystem::path& source, const std::filesystem::path& target,
                         int quality)
{
    const imaging::DecodedPhoto decoded = imaging::decodePhotoFile(qtPath(source));
    if (!decoded.ok()) return FileResult::failed(decoded.error);
    return save(decoded.image, target, imaging::EncoderId::Jpeg, quality);
}

FileResult convertPhoto(const std::filesystem::path& source, const std::filesystem::path& target,
                        imaging::EncoderId encoder)
{
    if (encoder == imaging::EncoderId::None)
        return FileResult::failed(QStringLiteral("Нет кодировщика для этого формата"));
    const imaging::DecodedPhoto decoded = imaging::decodePhotoFile(qtPath(source));
    if (!decoded.ok()) return FileResult::failed(decoded.error);
    return save(decoded.image, target, encoder, std::nullopt);
}

FileResult scalePhotoToSize(const std::filesystem::path& source,
                            const std::filesystem::path& target, QSize size,
                            imaging::EncoderId encoder)
{
    if (encoder == imaging::EncoderId::None)
        return FileResult::failed(QStringLiteral("Нет кодировщика для этого формата"));
    return scaleDecoded(decodeFor(source, size), size, target, encoder);
}

FileResult scalePhotoByFactor(const std::filesystem::path& source,
                              const std::filesystem::path& target, double factor,
                              imaging::EncoderId encoder)
{
    if (encoder == imaging::EncoderId::None)
        return FileResult::failed(QStringLiteral("Нет кодировщика для этого формата"));
    const auto fits = [factor](QSize full) {
        const ScaledSize reduced = reducedSize(full, factor);
        return checkSize(reduced.width, reduced.height, MaxPreviewSide) == SizeCheck::Fits
                   ? std::optional<QSize>(reduced.toQSize())
                   : std::nullopt;
    };
    if (const std::optional<QSize> announced = announcedUprightSize(source)) {
        const std::optional<QSize> size = fits(*announced);
        if (!size) return FileResult::skipped();
        imaging::DecodedPhoto decoded = decodeFor(source, *size);
        // The header's size is trusted only where the decoder agrees with it.
        if (!decoded.ok() || decoded.fullSize == *announced)
            return scaleDecoded(std::move(decoded), *size, target, encoder);
    }
    imaging::DecodedPhoto decoded = imaging::decodePhotoFile(qtPath(source));
    if (!decoded.ok()) return FileResult::failed(decoded.error);
    const std::optional<QSize> size = fits(decoded.fullSize);
    if (!size) return FileResult::skipped();
    return scaleDecoded(std::move(decoded), *size, target, encoder);
}

FileResult copyPhotoFile(const std::filesystem::path& source, const std::filesystem::path& target)
{
    return fileops::copyPhoto(source, target) == fileops::Outcome::Done ? FileResult::written()
                                                                        : FileResult::skipped();
}

FileResult movePhotoFile(const std::filesystem::path& source, const std::filesystem::path& target)
{
    return fileops::movePhoto(source, target) == fileops::Outcome::Done ? FileResult::written()
                                                                        : FileResult::skipped();
}

}  // namespace umbravue::tools
