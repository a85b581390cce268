/*
 * Decides whether a photo can be turned a quarter turn and rewrites it in place. rotationPlan
 * gives the MIME type or the refusal text, and rotatePhotoFile takes that MIME type and does the
 * work. A JPEG is first tried on its compressed data and falls back to decoding and encoding
 * again; a WebP photo must prove lossless by its content; the other formats are decoded at once.
 * The file's mode is read before the write and put back after it, since the write replaces the
 * file.
 */
#include "imaging/PhotoRotation.h"

#include "base/FileError.h"
#include "base/FileNames.h"
#include "base/SafeOutputFile.h"
#include "imaging/FilePaths.h"
#include "imaging/ImagingLog.h"
#include "imaging/LosslessJpegTurn.h"
#include "imaging/PhotoDecoder.h"
#include "imaging/PhotoEncoder.h"
#include "imaging/PhotoFormatTable.h"
#include "imaging/WebpCoding.h"

#include <QBuffer>
#include <QFile>
#include <QImageIOHandler>
#include <QImageReader>
#include <QTransform>

#include <array>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace umbravue::imaging {

namespace {

const QString JpegMime = QStringLiteral("image/jpeg");
const QString WebpMime = QStringLiteral("image/webp");

// Qt's WebP writer codes losslessly at the highest quality.
constexpr int LosslessWebpQuality = 100;

struct RotationRow {
    const char* extension;
    const char* mimeType;
};

// Extensions are spelled in lower case because the lookup lowers its argument first. The list
// shares no entry with KeptAsStoredExtensions, so an extension never has both a MIME type and a
// refusal.
constexpr std::array<RotationRow, 6> RotationTable{{
    {".jpg", "image/jpeg"},
    {".jpeg", "image/jpeg"},
    {".bmp", "image/bmp"},
    {".png", "image/png"},
    {".tif", "image/tiff"},
    {".gif", "image/gif"},
}};

constexpr std::array<const char*, 13> KeptAsStoredExtensions{
    ".heic", ".heif", ".avif", ".jxl", ".webp", ".dng", ".cr2",
    ".cr3",  ".nef",  ".arw",  ".orf", ".rw2",  ".raf"};

// The permission bits of a photo the user may write; nothing for one that is missing or
// read-only (turning replaces the file, which its folder alone would allow).
std::optional<mode_t> writablePhotoMode(const QString& path)
{
    struct stat status {};
    const std::filesystem::path name = toFsPath(path);
    // stat follows symbolic links, so a link to a regular file passes, while a folder or a device
    // is turned away.
    if (::stat(name.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
    // Both tests are needed: access succeeds for the superuser even on a file whose write bits are
    // cleared, and the owner's bit alone does not tell whether this user may write.
    if ((status.st_mode & S_IWUSR) == 0 || ::access(name.c_str(), W_OK) != 0) return std::nullopt;
    return status.st_mode & 07777;
}

PlaneSymmetry quarterTurn(RotateDirection direction)
{
    return direction == RotateDirection::Right ? QuarterTurnRight : QuarterTurnLeft;
}

// What makes the stored JPEG upright: Qt's reading of its EXIF orientation, mirror first,
// then a quarter turn right.
PlaneSymmetry uprightingOf(const QByteArray& bytes)
{
    // QBuffer wants a non-const array. The copy shares its data with the original, so the photo's
    // bytes are not duplicated.
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    QImageReader reader(&buffer, "jpeg");
    const QImageIOHandler::Transformations t = reader.transformation();
    PlaneSymmetry s;
    // The order matters, because a mirror and a quarter turn do not commute. A stored
    // three-quarter turn sets all three flags: mirror and flip give {-1, 0, 0, -1}, and the
    // quarter turn right after them gives {0, 1, -1, 0}, which is QuarterTurnLeft.
    if (t & QImageIOHandler::TransformationMirror) s = thenApply(s, MirrorLeftRight);
    if (t & QImageIOHandler::TransformationFlip) s = thenApply(s, MirrorTopBottom);
    if (t & QImageIOHandler::TransformationRotate90) s = thenApply(s, QuarterTurnRight);
    return s;
}

bool turnLosslessly(const QString& path, const QByteArray& bytes, RotateDirection direction)
{
    // Uprighting and the requested turn are merged into one change, so the compressed data is
    // transformed once. A photo stored with a quarter turn right to make it upright and now turned
    // left comes out as the identity.
    const PlaneSymmetry turn = thenApply(uprightingOf(bytes), quarterTurn(direction));
    const std::optional<QByteArray> turned = transformJpegLosslessly(bytes, turn);
    if (!turned) {
        qCInfo(imagingLog) << "the JPEG cannot be turned without loss; it is turned by decoding";
        return false;
    }
    try {
        base::writeWholeFile(toFsPath(path), turned->constData(), std::size_t(turned->size()),
                             base::ExistingTarget::Replace);
    } catch (const base::FileError& error) {
        qCInfo(imagingLog) << "the losslessly turned JPEG was not written:"
                           << QString::fromStdString(error.code().message());
        // False here, as above, sends turnInOwnFormat on to turnByDecoding, which tries to save
        // the photo its own way.
        return false;
    }
    return true;
}

// bytes: the photo already read, or empty to read it from path.
bool turnByDecoding(const QString& path, const QByteArray& bytes, RotateDirection direction,
                    const QString& mimeType, std::optional<int> quality = std::nullopt)
{
    const DecodedPhoto decoded = bytes.isEmpty() ? decodePhotoFile(path) : decodePhotoBytes(bytes);
    if (!decoded.ok()) {
        qCInfo(imagingLog) << "the photo to turn does not decode";
        return false;
    }
    // A positive angle is clockwise because y points down in Qt's image coordinates.
    const QImage turned =
        decoded.image.convertToFormat(QImage::Format_ARGB32)
            .transformed(QTransform().rotate(direction == RotateDirection::Right ? 90 : -90));
    // A MIME type without an encoder leaves this at None; savePhoto then fails with NoEncoder
    // before it writes anything.
    EncoderId encoder = EncoderId::None;
    findImageEncoder(mimeType, encoder);
    const SaveStatus saved =
        savePhoto(turned, path, encoder, quality, base::ExistingTarget::Replace);
    if (!saved.ok())
        qCInfo(imagingLog) << "the turned photo was not saved, status" << int(saved.code);
    return saved.ok();
}

// The content decides once more what the name promised: the file may have been replaced
// since the turn was asked for, and a lossy picture coded again would lose quality.
bool turnLosslessWebp(const QString& path, RotateDirection direction)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    if (webpCoding(file) != WebpCoding::Lossless) {
        qCInfo(imagingLog) << "the WebP photo is not one lossless picture; it is not turned";
        return false;
    }
    const QByteArray bytes = file.readAll();
    // Empty bytes must stop here: turnByDecoding takes them as a request to read the path again,
    // and that content would not have passed the lossless check above.
    return !bytes.isEmpty() &&
           turnByDecoding(path, bytes, direction, WebpMime, LosslessWebpQuality);
}

// A JPEG is read once, for the lossless turn and, where that cannot be made, the decode;
// every other format is decoded, turned and coded again.
RotateOutcome turnInOwnFormat(const QString& path, RotateDirection direction,
                              const QString& mimeType)
{
    // Stays empty for other formats and for an empty JPEG file; turnByDecoding then reads the path
    // itself.
    QByteArray jpeg;
    if (mimeType == JpegMime) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) return RotateOutcome::NotTurned;
        jpeg = file.readAll();
    }
    if (!jpeg.isEmpty() && turnLosslessly(path, jpeg, direction))
        return RotateOutcome::TurnedLosslessly;
    // No quality is passed, so a JPEG that could not be turned losslessly is coded again at the
    // encoder's default of 75 and reported as Turned.
    return turnByDecoding(path, jpeg, direction, mimeType) ? RotateOutcome::Turned
                                                           : RotateOutcome::NotTurned;
}

bool isLosslessWebp(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && webpCoding(file) == WebpCoding::Lossless;
}

}  // namespace

std::optional<QString> rotationMimeType(QStringView extension)
{
    // ".JPG" is lowered to ".jpg" and gives "image/jpeg"; ".tiff" has no row and gives nothing.
    const QString lower = extension.toString().toLower();
    for (const RotationRow& row : RotationTable)
        if (lower == QLatin1StringView(row.extension)) return QString::fromLatin1(row.mimeType);
    return std::nullopt;
}

std::optional<QString> rotationRefusal(QStringView extension)
{
    const QString lower = extension.toString().toLower();
    for (const char* kept : KeptAsStoredExtensions)
        if (lower == QLatin1StringView(kept))
            return QStringLiteral("Фото этого формата не поворачивается без потери качества.");
    return std::nullopt;
}

RotationPlan rotationPlan(const QString& path)
{
    const QString extension = QString::fromStdString(base::extensionOfPath(toFsPath(path)));
    // The name is tested first, so other photos are not opened just to make a plan. A WebP photo
    // that fails the content test falls through to the lookups below, which give it no MIME type
    // but the refusal text.
    if (extension.compare(QLatin1StringView(".webp"), Qt::CaseInsensitive) == 0 &&
        isLosslessWebp(path))
        return {WebpMime, std::nullopt};
    return {rotationMimeType(extension), rotationRefusal(extension)};
}

RotateOutcome rotatePhotoFile(const QString& path, RotateDirection direction,
                              const QString& mimeType)
{
    // Taken before any turning, because afterwards the path names the new file and the old mode is
    // gone.
    const std::optional<mode_t> mode = writablePhotoMode(path);
    if (!mode) return RotateOutcome::NotTurned;
    RotateOutcome outcome = RotateOutcome::NotTurned;
    // WebP does not go through turnInOwnFormat, which would code a lossy picture again without
    // asking.
    if (mimeType == WebpMime) {
        if (turnLosslessWebp(path, direction)) outcome = RotateOutcome::TurnedLosslessly;
    } else {
        outcome = turnInOwnFormat(path, direction, mimeType);
    }
    // An unturned photo still has its own mode, so there is nothing to restore.
    if (outcome != RotateOutcome::NotTurned) ::chmod(toFsPath(path).c_str(), *mode);
    return outcome;
}

}  // namespace umbravue::imaging
