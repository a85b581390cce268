#pragma once
// A code the user enters opens photos of both formats: the key tables of the ".zelt" format
// and the sealed format's key ring always hold the same code.
#include "cipher/KeyTables.h"
#include "cipher/SealedKeyRing.h"

#include <string_view>

namespace umbravue::cipher {

// Builds the key tables from the code text and gives the ring the same text. False, and
// neither changed, when the text holds no counted unit.
bool enterCode(std::u16string_view codeText, KeyTables& tables, SealedKeyRing& ring);

// Wipes the key tables and the ring: the program is locked, and every photo of either format
// needs the code again.
void forgetCode(KeyTables& tables, SealedKeyRing& ring);

}  // namespace umbravue::cipher
