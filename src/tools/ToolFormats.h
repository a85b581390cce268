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

// The five targets of the convert window and of the scale window's size mode, in the order
// of their buttons: BMP, JPEG, GIF, TIFF, PNG.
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
// lower-cased extension. ".emf", ".wmf" and ".ico" have a row without MIME type (saving them
// fails); ".jpa" and other extensions outside the table have none.
std::optional<TargetFormat> ownFormat(const std::filesystem::path& photo);

// The encoder for a MIME type, found as the image platform finds it: None when there is none.
imaging::EncoderId encoderFor(const QString& mimeType);

}  // namespace umbravue::tools
