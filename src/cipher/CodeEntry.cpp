#include "cipher/CodeEntry.h"

namespace umbravue::cipher {

bool enterCode(std::u16string_view codeText, KeyTables& tables, SealedKeyRing& ring)
{
    // Both refuse the same texts, so a code the tables take the ring takes too.
    return buildKeyTables(codeText, tables) && ring.setCode(codeText);
}

}  // namespace umbravue::cipher
