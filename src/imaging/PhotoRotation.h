#pragma once
// Turning a photo file a quarter turn in place, written back in its own format. The turned
// photo is written whole beside the old one and takes its name only when complete, so a
// failure or a kill leaves the old photo or the new one, never a broken one. JPEG photos
// whose size allows it are turned on their compressed data, losing nothing.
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
// one (compared after making ASCII capitals small); nothing for every other extension.
std::optional<QString> rotationRefusal(QStringView extension);

enum class RotateOutcome {
    Turned,
    TurnedLosslessly,  // a JPEG turned on its compressed data
    NotTurned,         // missing, undecodable, unwritable, or the write failed; file unchanged
};

// Turns the photo at path and writes it back with the encoder of mimeType. EXIF orientation
// is applied first, so the photo turns as it is shown; no metadata is carried over. The file
// keeps its permission bits. A photo without write permission is left as it is.
RotateOutcome rotatePhotoFile(const QString& path, RotateDirection direction,
                              const QString& mimeType);

}  // namespace umbravue::imaging
