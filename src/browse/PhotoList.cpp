/*
 * Stores a folder's photo paths as one shared prefix plus a single buffer of remainders, cut by
 * end offsets. clear() sets the prefix; an append writes its bytes first and then records where
 * they end, and lookups join prefix and slice again. An index outside the list stands for the
 * empty path.
 */
#include "browse/PhotoList.h"

#include <stdexcept>

namespace umbravue::browse {

PhotoList::PhotoList()
{
    clear();
}

void PhotoList::clear(std::string_view folder)
{
    folder_.assign(folder);
    if (!folder_.empty() && folder_.back() != '/') folder_ += '/';
    text_.clear();  // keeps its room: the next scan of a viewer usually needs as much
    ends_.clear();
    // reserve() never lowers a capacity, so the old room is given up first; otherwise a list once
    // grown large would stay so.
    ends_.shrink_to_fit();
    ends_.reserve(GrowthStep);
    count_ = 0;
    last_ = -1;
    position_ = 0;
}

void PhotoList::grow()
{
    if (ends_.size() == ends_.capacity()) ends_.reserve(ends_.capacity() + GrowthStep);
}

void PhotoList::reserveNames(std::size_t paths, std::size_t bytes)
{
    const std::size_t needed = ends_.size() + paths;
    // Rounds up to a whole step: 1000 paths held and 1300 more need 2300, so room for 3000 is
    // requested.
    if (needed > ends_.capacity())
        ends_.reserve((needed + GrowthStep - 1) / GrowthStep * GrowthStep);
    text_.reserve(text_.size() + bytes);
}

void PhotoList::finishEntry()
{
    ends_.push_back(text_.size());
    count_ = static_cast<int>(ends_.size());
    last_ = count_ - 1;
}

void PhotoList::append(std::string_view path)
{
    if (!path.starts_with(folder_))
        throw std::invalid_argument("the path lies outside the list's folder");
    grow();
    text_.append(path.substr(folder_.size()));
    finishEntry();
}

void PhotoList::appendName(std::string_view name)
{
    grow();
    text_.append(name);
    finishEntry();
}

std::string_view PhotoList::remainderAt(int index) const
{
    const auto at = static_cast<std::size_t>(index);
    // With remainders of 5 and 6 bytes ends_ is {5, 11}, so index 1 covers bytes 5 to 10.
    const std::size_t begin = at == 0 ? 0 : ends_[at - 1];
    return std::string_view(text_).substr(begin, ends_[at] - begin);
}

std::string PhotoList::pathAt(int index) const
{
    if (index < 0 || index >= count_) return {};
    std::string path = folder_;
    path += remainderAt(index);
    return path;
}

bool PhotoList::pathEquals(int index, std::string_view path) const
{
    if (index < 0 || index >= count_) return path.empty();
    return path.starts_with(folder_) && path.substr(folder_.size()) == remainderAt(index);
}

}  // namespace umbravue::browse
