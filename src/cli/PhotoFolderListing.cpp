/*
 * Puts the entries of a folder in the order people expect and tells photos by their extension.
 * listFolder reads bare file names and sorts them with naturalLess, which walks both names
 * together and hands each pair of digit runs to compareNumbers. Nothing here opens a file.
 */
#include "cli/PhotoFolderListing.h"

#include "base/FileError.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace umbravue::cli {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// -1, 0 or 1 for the digit runs starting at a[i] and b[j]; advances both past their run.
int compareNumbers(std::string_view a, std::size_t& i, std::string_view b, std::size_t& j) {
    while (i < a.size() && a[i] == '0' && i + 1 < a.size() && isDigit(a[i + 1])) ++i;
    while (j < b.size() && b[j] == '0' && j + 1 < b.size() && isDigit(b[j + 1])) ++j;
    // Leading zeros are gone but the last digit stays, so "000" compares as "0".
    std::size_t ie = i, je = j;
    while (ie < a.size() && isDigit(a[ie])) ++ie;
    while (je < b.size() && isDigit(b[je])) ++je;
    const std::string_view na = a.substr(i, ie - i), nb = b.substr(j, je - j);
    i = ie;
    j = je;
    // Without leading zeros the longer run is the larger number: 10 beats 9 by length alone.
    // Nothing is converted to an integer, so no run can overflow.
    if (na.size() != nb.size()) return na.size() < nb.size() ? -1 : 1;
    return na == nb ? 0 : (na < nb ? -1 : 1);
}

}  // namespace

bool naturalLess(const std::filesystem::path& pa, const std::filesystem::path& pb) {
    const std::string sa = pa.string(), sb = pb.string();
    const std::string_view a = sa, b = sb;
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (isDigit(a[i]) && isDigit(b[j])) {
            if (const int c = compareNumbers(a, i, b, j); c != 0) return c < 0;
            continue;
        }
        // Unsigned, so bytes above 127 sort after ASCII even where char is signed.
        const auto ca = static_cast<unsigned char>(lower(a[i])), cb = static_cast<unsigned char>(lower(b[j]));
        if (ca != cb) return ca < cb;
        ++i;
        ++j;
    }
    // One name has run out, and the shorter goes first: "IMG" before "IMG_2".
    if ((i < a.size()) != (j < b.size())) return j < b.size();
    // Equal up to case and leading zeros: "IMG_007" goes before "IMG_7" because '0' is less than
    // '7'.
    return a < b;
}

std::vector<std::filesystem::path> listFolder(const std::filesystem::path& folder) {
    std::error_code error;
    std::vector<std::filesystem::path> names;
    std::filesystem::directory_iterator it(folder, error);
    if (error) throw base::FileError(folder, error);
    for (; it != std::filesystem::directory_iterator(); it.increment(error)) names.push_back(it->path().filename());
    // A failed increment turns the iterator into the end one, so the loop just stops; without this
    // test a partial listing would pass as whole.
    if (error) throw base::FileError(folder, error);
    std::stable_sort(names.begin(), names.end(), naturalLess);
    return names;
}

bool isEncryptable(const std::filesystem::path& name) {
    // The count must match the list: a spare slot would be an empty string and match names without
    // an extension.
    static constexpr std::array<std::string_view, 15> extensions = {
        ".jpg", ".jpeg", ".bmp", ".png", ".gif", ".tif", ".jpa", ".dib",
        ".rle", ".wmf", ".emf", ".ico", ".jpe", ".tiff", ".jfif"};
    std::string extension = name.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(), lower);
    return std::find(extensions.begin(), extensions.end(), extension) != extensions.end();
}

}  // namespace umbravue::cli
