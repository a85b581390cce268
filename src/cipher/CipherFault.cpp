#include "cipher/CipherFault.h"

#include <string>

namespace umbravue::cipher {

namespace {

class CipherFaultCategory : public std::error_category {
public:
    const char* name() const noexcept override { return "umbravue.cipher"; }
    std::string message(int value) const override
    {
        switch (static_cast<CipherFault>(value)) {
        case CipherFault::PhotoTooLargeForMemory:
            return "the photo does not fit in memory";
        case CipherFault::CodeFileTooLarge:
            return "the code file is too large";
        }
        return "unknown cipher fault";
    }
};

}  // namespace

const std::error_category& cipherFaultCategory()
{
    static const CipherFaultCategory Category;
    return Category;
}

std::error_code make_error_code(CipherFault fault)  // NOLINT(readability-identifier-naming)
{
    return {static_cast<int>(fault), cipherFaultCategory()};
}

}  // namespace umbravue::cipher
