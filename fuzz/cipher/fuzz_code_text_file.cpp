// Feeds arbitrary bytes to the code text decoder. (Key tables are built from decoded texts
// by the tests; building them here would slow each run to a fraction of a second.)
#include "cipher/CodeTextFile.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace umbravue::cipher;
    const SecretText text = decodeCodeText({data, size});
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'\0') std::abort();  // a text box cannot hold U+0000
        // Line breaks come only as CR LF pairs.
        if (text[i] == u'\r' && (i + 1 == text.size() || text[i + 1] != u'\n')) std::abort();
        if (text[i] == u'\n' && (i == 0 || text[i - 1] != u'\r')) std::abort();
    }
    return 0;
}
