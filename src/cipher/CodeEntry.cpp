#include "cipher/CodeEntry.h"

#include "base/Wipe.h"

namespace umbravue::cipher {

bool enterCode(std::u16string_view codeText, KeyTables& tables, SealedKeyRing& ring)
{
    // Both refuse the same texts, so a code the tables take the ring takes too.
    return buildKeyTables(codeText, tables) && ring.setCode(codeText);
}

void forgetCode(KeyTables& tables, SealedKeyRing& ring)
{
    for (base::SecretBytes* table : {&tables.keyDigits, &tables.keyBits, &tables.chunkMasks})
        base::wipe(table->data(), table->size());
    base::wipe(tables.checkBlock.data(), tables.checkBlock.size());
    tables.codeEntered = false;
    ring.clear();
}

}  // namespace umbravue::cipher
