#pragma once
// The formats the tools write and the format groups that copy and move take.
#include "imaging/PhotoFormatTable.h"

#include <QString>
#include <QStringList>

#include <filesystem>
#include <optional>
#include <span>

namespace umbravue::tools {

// A format a photo can be encoded into: "jpg" and "image/jpeg".
struct TargetFormat {
    QString canonical;
    QString mimeType;
};

// The targets of the convert window in the order of its buttons: BMP, JPEG, GIF, TIFF, PNG,
// WebP. The scale window's size mode offers the first five.
std::span<const TargetFormat> targetFormats();

// The photos a copy or move by format takes: those whose lower-cased extension is listed.
struct FormatGroup {
    QString canonical;
    QStringList extensions;  // lower-case, with the dot
    bool contains(const std::filesystem::path& photo) const;
};

// The eight groups in the order of their buttons: BMP, JPEG, GIF, TIFF, PNG, EMF, WMF, ICO.
std::span<const FormatGroup> formatGroups();

// The format a photo keeps when it is written in its own format: the table row of its
// lower-cased extension. Formats the tools only read (".emf", ".ico", ".heic", ".jxl", camera
// RAW ...) have a row without MIME type: saving them fails with its reason. ".jpa" and other
// extensions outside the table have none.
std::optional<TargetFormat> ownFormat(const std::filesystem::path& photo);

// The encoder for a MIME type, found as the image platform finds it: None when there is none.
imaging::EncoderId encoderFor(const QString& mimeType);

}  // namespace umbravue::tools
