#pragma once
// The error category of a module's own faults: values numbered from 1, each with a short
// English text (what() of the errors that carry them). The words a window shows are made
// elsewhere, by fileops::errorText.
#include <initializer_list>
#include <string>
#include <system_error>
#include <vector>

namespace umbravue::base {

class FaultCategory : public std::error_category {
public:
    // texts[i] describes the fault of value i + 1.
    FaultCategory(const char* name, std::initializer_list<const char*> texts);
    const char* name() const noexcept override { return name_; }
    std::string message(int value) const override;

private:
    const char* name_;
    std::vector<const char*> texts_;
};

}  // namespace umbravue::base
