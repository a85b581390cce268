/*
 * Turns a picture into the bytes of a photo file and, for savePhoto, puts them on disk. savePhoto
 * calls encodePhoto, which checks the request, brings the pixels into a form the encoder takes and
 * passes them to encodePrepared; that picks the GIF encoder, the direct JPEG encoder or Qt's
 * writer. Each stage reports through SaveStatus, and the first failure ends the run. The bytes
 * collect in a QByteArray, so trouble with encoding is known before the target path is touched.
 */
#include "imaging/PhotoEncoder.h"

#include "base/FileError.h"
#include "imaging/DrawableFormat.h"
#include "imaging/FilePaths.h"
#include "imaging/GifEncoder.h"
#include "imaging/JpegEncoder.h"
#include "imaging/WhiteBackground.h"

#include <QBuffer>
#include <QFile>
#include <QImageWriter>

#include <filesystem>

namespace umbravue::imaging {
namespace {

// Qt's JPEG writer takes 75 when no quality is given; the direct encoder does the same.
constexpr int DefaultJpegQuality = 75;

SaveStatus failed(SaveStatus::Code code, const QString& why)
{
    return {code, why};
}

// Gives null for Gif and None, which do not get as far as Qt: encodePrepared sends GIF to its own
// encoder, and encodePhoto turns None away first. A new encoder that is to go through Qt needs its
// case here.
const char* qtFormat(EncoderId encoder)
{
    switch (encoder) {
    case EncoderId::Bmp:
        return "bmp";
    case EncoderId::Jpeg:
        return "jpeg";
    case EncoderId::Tiff:
        return "tiff";
    case EncoderId::Png:
        return "png";
    case EncoderId::Webp:
        return "webp";
    case EncoderId::Gif:
    case EncoderId::None:
        break;
    }
    return nullptr;
}

// What an encoder is given: a drawable format, so no palette index points past its table,
// and over white where the format keeps no transparency (GIF decides pixel by pixel).
QImage preparedFor(EncoderId encoder, const QImage& image)
{
    QImage prepared = inDrawableFormat(image);
    if (encoder == EncoderId::Jpeg || encoder == EncoderId::Bmp)
        prepared = flattenedOntoWhite(prepared);
    return prepared;
}

SaveStatus encodeWithQt(const QImage& image, EncoderId encoder, std::optional<int> quality,
                        QByteArray* out)
{
    QBuffer buffer(out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, qtFormat(encoder));
    if ((encoder == EncoderId::Jpeg || encoder == EncoderId::Webp) && quality)
        writer.setQuality(*quality);
    if (encoder == EncoderId::Tiff)
        writer.setCompression(1);  // LZW: lossless and much smaller than raw strips
    if (!writer.write(image)) {
        // The writer may have put part of a file into the buffer before it failed; without this
        // the caller would hold a truncated photo.
        out->clear();
        return failed(
            SaveStatus::Code::EncodeFailed,
            QStringLiteral("Не удалось закодировать изображение: %1").arg(writer.errorString()));
    }
    return {};
}

SaveStatus encodePrepared(const QImage& image, EncoderId encoder, std::optional<int> quality,
                          QByteArray* out)
{
    if (encoder == EncoderId::Gif) {
        QString error;
        if (!encodeGifToMemory(image, out, &error))
            return failed(SaveStatus::Code::EncodeFailed, error);
        return {};
    }
    // A JPEG picture that encodesDirectly turns down falls through to Qt's writer below.
    if (encoder == EncoderId::Jpeg && encodesDirectly(image)) {
        // Qt's writer would convert every line to 24 bits first; libjpeg takes ours as they are.
        QString error;
        if (!encodeJpegDirectly(image, quality.value_or(DefaultJpegQuality), out, &error))
            return failed(SaveStatus::Code::EncodeFailed,
                          QStringLiteral("Не удалось закодировать изображение: %1").arg(error));
        return {};
    }
    return encodeWithQt(image, encoder, quality, out);
}

}  // namespace

QString noEncoderText()
{
    return QStringLiteral("Нет кодировщика для этого формата");
}

bool limitsSides(EncoderId encoder)
{
    return encoder == EncoderId::Webp;
}

std::optional<QString> sizeRefusal(EncoderId encoder, QSize size)
{
    // The limit itself is allowed: 16383 × 100 passes, 16384 × 100 is refused. One side over the
    // limit is enough, and an encoder without a limit passes whatever the size.
    if (!limitsSides(encoder) || (size.width() <= MaxWebpSide && size.height() <= MaxWebpSide))
        return std::nullopt;
    return QStringLiteral("Изображение слишком велико для WebP: %1 × %2 пикселей (не больше %3 по "
                          "стороне)")
        .arg(size.width())
        .arg(size.height())
        .arg(MaxWebpSide);
}

SaveStatus encodePhoto(const QImage& image, EncoderId encoder, std::optional<int> quality,
                       QByteArray* out)
{
    // Cleared ahead of the checks, so a refused request does not leave the bytes of an earlier
    // picture in out.
    out->clear();
    if (encoder == EncoderId::None) return failed(SaveStatus::Code::NoEncoder, noEncoderText());
    // The range holds for every encoder, even one that ignores quality: 101 is refused for PNG
    // too, while an absent quality passes.
    if (quality && (*quality < 0 || *quality > 100))
        return failed(SaveStatus::Code::InvalidParameter,
                      QStringLiteral("Качество должно быть от 0 до 100"));
    if (image.isNull())
        return failed(SaveStatus::Code::EmptyImage, QStringLiteral("Нет изображения для записи"));
    // Refused here, for a clear reason, rather than by the encoder with none.
    if (const std::optional<QString> refusal = sizeRefusal(encoder, image.size()))
        return failed(SaveStatus::Code::TooLarge, *refusal);
    const QImage prepared = preparedFor(encoder, image);
    // The source was not null, so a null picture here means the conversion failed; it is caught
    // before an encoder sees it.
    if (prepared.isNull())
        return failed(SaveStatus::Code::EncodeFailed, QStringLiteral("Нет памяти для изображения"));
    return encodePrepared(prepared, encoder, quality, out);
}

SaveStatus savePhoto(const QImage& image, const QString& path, EncoderId encoder,
                     std::optional<int> quality, base::ExistingTarget existing)
{
    QByteArray bytes;
    SaveStatus status = encodePhoto(image, encoder, quality, &bytes);
    // Nothing has been done with the path yet, so a failure up to this point leaves an existing
    // photo as it was.
    if (!status.ok()) return status;
    const std::filesystem::path target = toFsPath(path);
    try {
        base::writeWholeFile(target, bytes.constData(), std::size_t(bytes.size()), existing);
    } catch (const base::TargetExists& e) {
        // The handler for a taken name stands before the general one, which would otherwise report
        // any TargetExists derived from std::exception as WriteFailed.
        return failed(SaveStatus::Code::TargetExists, QString::fromLocal8Bit(e.what()));
    } catch (const std::exception& e) {
        return failed(SaveStatus::Code::WriteFailed, QString::fromLocal8Bit(e.what()));
    }
    return {};
}

}  // namespace umbravue::imaging
