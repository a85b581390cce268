#pragma once
// The photos a viewer browses: the full paths of one folder's photos in listing order and
// the current position. Each viewer owns one; a folder scan replaces it as a whole.
//
// Paths are std::string holding the file system's own bytes (UTF-8 in practice); they
// convert to std::filesystem::path implicitly. Windows turn them into text with
// QFile::decodeName(path.c_str()) and back with QFile::encodeName, so a name that is not
// valid UTF-8 still round-trips.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace umbravue::browse {

class PhotoList {
public:
    // Room is made in steps of this many paths, never one path at a time.
    static constexpr std::size_t GrowthStep = 1000;

    PhotoList();

    // Empties the list (position 0) and gives it room for one growth step. With a folder, the
    // paths appended next lie in it: the folder is kept once, not once per photo.
    void clear(std::string_view folder = {});
    // A full path; with a folder set it must lie in that folder (std::invalid_argument if not).
    void append(std::string_view path);
    // The folder of the last clear(), one separator unless it ends in one, and `name`.
    void appendName(std::string_view name);
    // Makes room for `paths` more paths whose names take `bytes` in all, so a scan that knows
    // what it will append grows nothing while it appends. Path room stays a multiple of
    // GrowthStep: the room the steps would have made by the end.
    void reserveNames(std::size_t paths, std::size_t bytes);

    // The folder of the last clear(), with its trailing separator; empty without one.
    const std::string& folder() const { return folder_; }
    int count() const { return count_; }
    // count − 1, so −1 for an empty list.
    int last() const { return last_; }
    // 0 .. count; the value count names no photo.
    int position() const { return position_; }
    void setPosition(int position) { position_ = position; }

    // The path at `index`, or the empty path outside 0 .. count − 1 (shown as a missing file).
    std::string pathAt(int index) const;
    std::string currentPath() const { return pathAt(position_); }
    // Whether the path at `index` is exactly `path`, byte for byte.
    bool pathEquals(int index, std::string_view path) const;

    // Room for paths already made; grows by GrowthStep.
    std::size_t capacity() const { return ends_.capacity(); }

private:
    void grow();
    void finishEntry();
    std::string_view remainderAt(int index) const;

    // The folder with its trailing separator, then every path's remainder one after another in
    // one buffer: a folder of thousands of photos costs a handful of allocations instead of
    // one per path. ends_[i] is where remainder i ends.
    std::string folder_;
    std::string text_;
    std::vector<std::size_t> ends_;
    int count_ = 0;
    int last_ = -1;
    int position_ = 0;
};

}  // namespace umbravue::browse
