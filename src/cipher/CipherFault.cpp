/*
 * Turns CipherFault values into std::error_code under one category, whose texts stand in the
 * enum's order.
 */
#include "cipher/CipherFault.h"

#include "base/FaultCategory.h"

namespace umbravue::cipher {

const std::error_category& cipherFaultCategory()
{
    // One static object for the whole program, because std::error_category compares by address.
    static const base::FaultCategory Category(
        "umbravue.cipher", {"the photo does not fit in memory", "the code file is too large",
                            "the encrypted photo is damaged"});
    return Category;
}

std::error_code make_error_code(CipherFault fault)  // NOLINT(readability-identifier-naming)
{
    return {static_cast<int>(fault), cipherFaultCategory()};
}

}  // namespace umbravue::cipher
