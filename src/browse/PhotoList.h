#pragma once
// The photos a viewer browses: the full paths of one folder's photos in listing order and
// the current position. Each viewer owns one; a folder scan replaces it as a whole.
//
// Paths are std::filesystem::path, which on Linux holds the file system's own bytes
// (UTF-8 in practice). Windows turn them into text with QFile::decodeName(path.c_str())
// and back with QFile::encodeName, so a name that is not valid UTF-8 still round-trips.
#include <cstddef>
#include <filesystem>
#include <vector>

namespace umbravue::browse {

class PhotoList {
public:
    // Room is made in steps of this many paths, never one path at a time.
    static constexpr std::size_t GrowthStep = 1000;

    PhotoList();

    // Empties the list (position 0) and gives it room for one growth step.
    void clear();
    void append(std::filesystem::path path);

    int count() const { return count_; }
    // count − 1, so −1 for an empty list.
    int last() const { return last_; }
    // 0 .. count; the value count names no photo.
    int position() const { return position_; }
    void setPosition(int position) { position_ = position; }

    // The path at `index`, or the empty path outside 0 .. count − 1 (shown as a missing file).
    const std::filesystem::path& pathAt(int index) const;
    const std::filesystem::path& currentPath() const { return pathAt(position_); }

    // Room for paths already made; grows by GrowthStep.
    std::size_t capacity() const { return paths_.capacity(); }

private:
    std::vector<std::filesystem::path> paths_;
    int count_ = 0;
    int last_ = -1;
    int position_ = 0;
};

}  // namespace umbravue::browse
