#pragma once
// Paths pass between the windows (QString) and the modules (std::filesystem::path) in the
// file system's own byte encoding, so any name the system holds survives the round trip.
#include <QFile>
#include <QString>
#include <filesystem>

namespace umbravue::ui {

inline std::filesystem::path toFsPath(const QString& path)
{
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

inline QString fromFsPath(const std::filesystem::path& path)
{
    return QFile::decodeName(QByteArray::fromStdString(path.native()));
}

}  // namespace umbravue::ui
