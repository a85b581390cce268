/*
 * Holds the fixed tables behind the convert, copy and move choices, and maps a photo or MIME type
 * to a format or encoder. Each table is built on the first call and lives until the program ends,
 * so the returned spans stay valid. The two tables differ on purpose of use: WebP can be written
 * but has no group, while EMF, WMF and ICO have groups but are no targets.
 */
#include "tools/ToolFormats.h"

#include "base/FileNames.h"

#include <array>

namespace umbravue::tools {

std::span<const TargetFormat> targetFormats()
{
    static const std::array<TargetFormat, 6> Formats{{
        {QStringLiteral("bmp"), QStringLiteral("image/bmp")},
        {QStringLiteral("jpg"), QStringLiteral("image/jpeg")},
        {QStringLiteral("gif"), QStringLiteral("image/gif")},
        {QStringLiteral("tif"), QStringLiteral("image/tiff")},
        {QStringLiteral("png"), QStringLiteral("image/png")},
        {QStringLiteral("webp"), QStringLiteral("image/webp")},
    }};
    return Formats;
}

std::span<const FormatGroup> formatGroups()
{
    static const std::array<FormatGroup, 8> Groups{{
        {QStringLiteral("bmp"), {".bmp", ".dib", ".rle"}},
        {QStringLiteral("jpg"), {".jpg", ".jpeg", ".jpe", ".jfif"}},
        {QStringLiteral("gif"), {".gif"}},
        {QStringLiteral("tif"), {".tif", ".tiff"}},
        {QStringLiteral("png"), {".png"}},
        {QStringLiteral("emf"), {".emf"}},
        {QStringLiteral("wmf"), {".wmf"}},
        {QStringLiteral("ico"), {".ico"}},
    }};
    return Groups;
}

bool FormatGroup::contains(const std::filesystem::path& photo) const
{
    // Lower-casing comes first because the lists hold lower-case entries: "A.JPG" matches ".jpg".
    const std::string extension = base::asciiLower(base::extensionOfPath(photo));
    return extensions.contains(QString::fromStdString(extension));
}

std::optional<TargetFormat> ownFormat(const std::filesystem::path& photo)
{
    const std::optional<imaging::PhotoFormat> row =
        imaging::findPhotoFormat(QString::fromStdString(base::extensionOfPath(photo)));
    if (!row) return std::nullopt;
    return TargetFormat{row->canonical, row->mimeType};
}

imaging::EncoderId encoderFor(const QString& mimeType)
{
    // Starts as None, so a lookup that sets nothing still gives a defined answer.
    imaging::EncoderId encoder = imaging::EncoderId::None;
    imaging::findImageEncoder(mimeType, encoder);
    return encoder;
}

}  // namespace umbravue::tools
