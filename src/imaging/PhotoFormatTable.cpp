/*
 * Answers lookups between file extensions, MIME types and encoders from two constant lists. An
 * extension leads to a PhotoFormat row, the row's MIME type leads through findImageEncoder to an
 * EncoderId, and encoderMimeType goes back the other way. The MIME strings in both lists must
 * therefore match letter for letter.
 */
#include "imaging/PhotoFormatTable.h"

#include "base/FileNames.h"

#include <array>

namespace umbravue::imaging {
namespace {

struct EncoderEntry {
    EncoderId id;
    const char* mimeType;
};

// In the order the encoders are listed; findImageEncoder reports positions in this list.
constexpr std::array<EncoderEntry, 6> Encoders = {{
    {EncoderId::Bmp, "image/bmp"},
    {EncoderId::Jpeg, "image/jpeg"},
    {EncoderId::Gif, "image/gif"},
    {EncoderId::Tiff, "image/tiff"},
    {EncoderId::Png, "image/png"},
    {EncoderId::Webp, "image/webp"},
}};

}  // namespace

const QList<PhotoFormat>& photoFormatTable()
{
    // Built on the first call and kept until the program ends, so callers may hold on to the
    // reference.
    static const QList<PhotoFormat> Table = {
        {".bmp", "bmp", "image/bmp"},
        {".dib", "bmp", "image/bmp"},
        {".rle", "bmp", "image/bmp"},
        {".jpg", "jpg", "image/jpeg"},
        {".jpeg", "jpg", "image/jpeg"},
        {".jpe", "jpg", "image/jpeg"},
        {".jfif", "jpg", "image/jpeg"},
        {".gif", "gif", "image/gif"},
        {".tif", "tif", "image/tiff"},
        {".tiff", "tif", "image/tiff"},
        {".png", "png", "image/png"},
        {".emf", "emf", {}},
        {".wmf", "wmf", {}},
        {".ico", "ico", {}},
        {".webp", "webp", "image/webp"},
        // Read only: the tools have no encoder for them.
        {".heic", "heic", {}},
        {".heif", "heif", {}},
        {".avif", "avif", {}},
        {".jxl", "jxl", {}},
        {".dng", "dng", {}},
        {".cr2", "cr2", {}},
        {".cr3", "cr3", {}},
        {".nef", "nef", {}},
        {".arw", "arw", {}},
        {".orf", "orf", {}},
        {".rw2", "rw2", {}},
        {".raf", "raf", {}},
    };
    return Table;
}

std::optional<PhotoFormat> findPhotoFormat(QStringView extension)
{
    // The round trip through UTF-8 is there because asciiLower works on a std::string. ".JPEG"
    // becomes ".jpeg" and finds the row with canonical "jpg"; "jpeg" without its dot finds
    // nothing.
    const QString key = QString::fromStdString(base::asciiLower(extension.toUtf8().toStdString()));
    for (const PhotoFormat& format : photoFormatTable())
        if (format.extension == key) return format;
    return std::nullopt;
}

int findImageEncoder(QStringView mimeType, EncoderId& encoder)
{
    // The position returned is the row's place in Encoders, so "image/gif" gives 2, and reordering
    // the rows changes what callers receive.
    for (std::size_t i = 0; i < Encoders.size(); ++i) {
        if (mimeType == QLatin1StringView(Encoders[i].mimeType)) {
            encoder = Encoders[i].id;
            return int(i);
        }
    }
    return -1;
}

QString encoderMimeType(EncoderId encoder)
{
    for (const EncoderEntry& entry : Encoders)
        if (entry.id == encoder) return QString::fromLatin1(entry.mimeType);
    return {};
}

}  // namespace umbravue::imaging
