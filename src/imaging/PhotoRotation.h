#pragma once
// Turning a photo file a quarter turn in place, written back in its own format. The turned
// photo is written whole beside the old one and takes its name only when complete, so a
// failure or a kill leaves the old photo or the new one, never a broken one. JPEG photos
// whose size allows it are turned on their compressed data, losing nothing; lossless WebP
// photos are decoded and coded again losslessly, losing nothing either.
#include <QString>
#include <QStringView>

#include <optional>

namespace umbravue::imaging {

enum class RotateDirection { Right, Left };  // clockwise, counter-clockwise

// The MIME type a photo of this extension is written back as, looked up after making ASCII
// capitals small; nothing for the extensions that are not turned (".tiff", ".jpe", ".ico" ...).
std::optional<QString> rotationMimeType(QStringView extension);

// Photos whose formats store their pixels compressed with loss, or as a camera's sensor
// data (HEIF and AVIF, JPEG XL, WebP, camera RAW), are not turned: writing them again would
// lose quality or what the camera recorded. Gives the text the user reads when asking to turn
// one (compared after making ASCII capitals small); nothing for every other extension. By
// the name alone every WebP photo is refused; rotationPlan looks into it.
std::optional<QString> rotationRefusal(QStringView extension);

// How a photo is turned: the MIME type it is written back as, or the text the user reads
// when its format is not turned; neither where it is passed over without a word. Goes by the
// extension, and for a WebP photo by its content as well: one lossless picture is turned,
// a lossy or animated one (or one that is no WebP at all) is refused.
struct RotationPlan {
    std::optional<QString> mimeType;
    std::optional<QString> refusal;
};
RotationPlan rotationPlan(const QString& path);

enum class RotateOutcome {
    Turned,
    TurnedLosslessly,  // a JPEG turned on its compressed data, or a lossless WebP
    NotTurned,         // missing, undecodable, unwritable, or the write failed; file unchanged
};

// Turns the photo at path and writes it back with the encoder of mimeType. EXIF orientation
// is applied first, so the photo turns as it is shown; no metadata is carried over. The file
// keeps its permission bits. A photo without write permission is left as it is, and so is
// a WebP photo whose content is not one lossless picture.
RotateOutcome rotatePhotoFile(const QString& path, RotateDirection direction,
                              const QString& mimeType);

}  // namespace umbravue::imaging
