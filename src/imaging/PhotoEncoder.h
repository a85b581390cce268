#pragma once
// Saving a picture as a photo file. The file is encoded in memory first and then written
// whole or not at all: a failed save leaves no file behind and the old one, if any, intact.
#include "base/SafeOutputFile.h"
#include "imaging/PhotoFormatTable.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <optional>

namespace umbravue::imaging {

struct SaveStatus {
    enum class Code {
        Ok,
        NoEncoder,         // EncoderId::None: no encoder was found for the format
        InvalidParameter,  // a quality outside 0..100
        EmptyImage,        // nothing to save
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

// The one encoder parameter: JPEG quality 0..100; without it the encoder's default applies.
// Other encoders take no quality and ignore it.
SaveStatus encodePhoto(const QImage& image, EncoderId encoder, std::optional<int> quality,
                       QByteArray* out);

SaveStatus savePhoto(const QImage& image, const QString& path, EncoderId encoder,
                     std::optional<int> quality = std::nullopt,
                     base::ExistingTarget existing = base::ExistingTarget::Replace);

}  // namespace umbravue::imaging
