/*
 * Finds a fault's text by its position in the list; a value outside it, 0 included, gets a fixed
 * answer.
 */
#include "base/FaultCategory.h"

namespace umbravue::base {

FaultCategory::FaultCategory(const char* name, std::initializer_list<const char*> texts)
    : name_(name), texts_(texts)
{
}

std::string FaultCategory::message(int value) const
{
    if (value < 1 || static_cast<std::size_t>(value) > texts_.size()) return "unknown fault";
    return texts_[static_cast<std::size_t>(value) - 1];
}

}  // namespace umbravue::base
