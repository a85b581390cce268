#pragma once
// What the windows encrypt in during one program session. The user picks the format in the
// code window; the choice lives in memory only, like everything else the program keeps, and
// the next session starts with the compatible format again.
#include "cipher/SealedPhotoFormat.h"

namespace umbravue::cipher {

enum class WritingFormat {
    Compatible,  // ".zelt" files of the key tables, which every version and peer reads
    Sealed,      // sealed files: authenticated, behind a memory-hard key derivation
};

struct SessionWriting {
    WritingFormat format = WritingFormat::Compatible;
    // The cost of the sealed format's key derivation, stored in each file it writes.
    SealedParams sealedParams = DefaultSealedParams;
};

// The program's one choice; used on the windows' thread only.
SessionWriting& programSessionWriting();

}  // namespace umbravue::cipher
