#pragma once
// Paths pass between Qt (QString) and the modules below it (std::filesystem::path) in the
// file system's own byte encoding, so any name the system holds survives the round trip.
// Every module on Qt converts through these two; they sit in the lowest of them.
#include <QFile>
#include <QString>
#include <filesystem>

namespace umbravue {

inline std::filesystem::path toFsPath(const QString& path)
{
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

inline QString fromFsPath(const std::filesystem::path& path)
{
    return QFile::decodeName(QByteArray::fromStdString(path.native()));
}

}  // namespace umbravue
