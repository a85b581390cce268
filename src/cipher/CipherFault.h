#pragma once
// What the cipher module finds wrong with a file it is asked to read, raised as
// base::FileError with one of these codes. The text a window shows for them is made by
// fileops::errorText.
#include <system_error>
#include <type_traits>

namespace umbravue::cipher {

enum class CipherFault {
    PhotoTooLargeForMemory = 1,  // the plain photo would not fit in the address space
    CodeFileTooLarge,            // a code text file above MaxCodeFileBytes
    PhotoDamaged,                // a sealed photo whose bytes were changed or cut
};

const std::error_category& cipherFaultCategory();

// Found by std::error_code's constructor through argument-dependent lookup.
std::error_code make_error_code(CipherFault fault);  // NOLINT(readability-identifier-naming)

}  // namespace umbravue::cipher

template <> struct std::is_error_code_enum<umbravue::cipher::CipherFault> : std::true_type {
};
