#pragma once
// The photo formats the tools write, by file extension, and the encoders behind them.
#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

namespace umbravue::imaging {

struct PhotoFormat {
    QString extension;  // lower-case, with its dot: ".jpeg"
    QString canonical;  // "jpg"
    QString mimeType;   // "image/jpeg"; empty where there is no encoder (".emf", ".heic", ".cr2")
};

// Every row, in table order: a row for each photo extension the viewers list but ".jpa", so
// that a tool that keeps a photo's own format finds either its encoder or that it has none.
const QList<PhotoFormat>& photoFormatTable();

// Looks an extension up after making its ASCII capitals small; ".jpa" and unknown ones are
// not in the table.
std::optional<PhotoFormat> findPhotoFormat(QStringView extension);

// The installed encoders. None stands for an identifier no lookup filled in: saving with it fails.
enum class EncoderId { None, Bmp, Jpeg, Gif, Tiff, Png, Webp };

// Compares mimeType exactly (case-sensitive) with the encoders' MIME types. On a match returns
// its index in the encoder list and sets encoder; otherwise returns -1 and leaves encoder as it was.
int findImageEncoder(QStringView mimeType, EncoderId& encoder);

// The MIME type of an encoder; empty for None.
QString encoderMimeType(EncoderId encoder);

}  // namespace umbravue::imaging
