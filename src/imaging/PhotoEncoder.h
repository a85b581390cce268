#pragma once
// Saving a picture as a photo file. The file is encoded in memory first and then written
// whole or not at all: a failed save leaves no file behind and the old one, if any, intact.
#include "base/SafeOutputFile.h"
#include "imaging/PhotoFormatTable.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <optional>

namespace umbravue::imaging {

struct SaveStatus {
    enum class Code {
        Ok,
        NoEncoder,         // EncoderId::None: no encoder was found for the format
        InvalidParameter,  // a quality outside 0..100
        EmptyImage,        // nothing to save
        TooLarge,          // a side longer than the format holds
        EncodeFailed,
        WriteFailed,
        TargetExists,  // ExistingTarget::Refuse found the name taken
    };
    Code code = Code::Ok;
    QString error;  // the failure in words; empty when Ok
    bool ok() const { return code == Code::Ok; }
};

// The failure of a format that has no encoder.
QString noEncoderText();

// The longest side a WebP photo holds, in pixels.
inline constexpr int MaxWebpSide = 16383;

// Whether the encoder holds pictures only up to some side (WebP): only then is a photo's size
// worth asking before it is encoded.
bool limitsSides(EncoderId encoder);

// Why the encoder cannot hold a picture of this size, in the user's words; nothing where it
// can. A tool asks before it decodes where the size is known beforehand; encoding asks again.
std::optional<QString> sizeRefusal(EncoderId encoder, QSize size);

// The one encoder parameter: quality 0..100 for JPEG and WebP (WebP at 100 is lossless);
// without it the encoder's default applies (75; lossy for WebP). Other encoders take no
// quality and ignore it.
SaveStatus encodePhoto(const QImage& image, EncoderId encoder, std::optional<int> quality,
                       QByteArray* out);

SaveStatus savePhoto(const QImage& image, const QString& path, EncoderId encoder,
                     std::optional<int> quality = std::nullopt,
                     base::ExistingTarget existing = base::ExistingTarget::Replace);

}  // namespace umbravue::imaging
