#include "browse/PhotoList.h"

namespace umbravue::browse {

namespace {
const std::filesystem::path noPath;
}

PhotoList::PhotoList() { clear(); }

void PhotoList::clear() {
    paths_.clear();
    paths_.shrink_to_fit();
    paths_.reserve(GrowthStep);
    count_ = 0;
    last_ = -1;
    position_ = 0;
}

void PhotoList::append(std::filesystem::path path) {
    if (paths_.size() == paths_.capacity()) paths_.reserve(paths_.capacity() + GrowthStep);
    paths_.push_back(std::move(path));
    count_ = static_cast<int>(paths_.size());
    last_ = count_ - 1;
}

const std::filesystem::path& PhotoList::pathAt(int index) const {
    if (index < 0 || index >= count_) return noPath;
    return paths_[static_cast<std::size_t>(index)];
}

}  // namespace umbravue::browse
