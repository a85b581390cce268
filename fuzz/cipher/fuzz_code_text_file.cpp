// Feeds arbitrary bytes to the code text decoder and builds key tables from the result.
#include "cipher/CodeTextFile.h"
#include "cipher/KeyTables.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace umbravue::cipher;
    const SecretText text = DecodeCodeText({data, size});
    for (const char16_t unit : text)
        if (unit == u'\0') std::abort();  // a text box cannot hold U+0000
    static KeyTables keys;
    BuildKeyTables(view(text), keys);
    return 0;
}
