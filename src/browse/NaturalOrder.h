#pragma once
// The order in which folder entries are listed everywhere in the program: names compared
// without regard to letter case (ASCII and Cyrillic), runs of digits compared by their value,
// so IMG_2 comes before IMG_10. Names that this leaves equal ("a.jpg" and "A.jpg", "7" and
// "07") are ordered by their bytes, so the order is total and the same on every run.
#include <string>
#include <string_view>

namespace umbravue::browse {

bool naturalLess(std::string_view a, std::string_view b);

// Negative, zero or positive, without the byte tie-break: zero for names the user would call
// the same in a listing.
int naturalCompare(std::string_view a, std::string_view b);

// A byte string whose plain byte order is naturalCompare's order: sorting many names by
// their keys costs one pass over each name instead of one per comparison.
std::string naturalSortKey(std::string_view name);
void appendNaturalSortKey(std::string& key, std::string_view name);

}  // namespace umbravue::browse
