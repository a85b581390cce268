#pragma once
// Which photos a reader takes. The older format is not authenticated: its transform toggles
// bits that depend only on the code, the position and the length, so one known photo and its
// file under a code let anyone forge a file of the same length that opens under that code.
// Where the user wants to be sure that every photo shown or written out is one a holder of
// the code wrote, only sealed photos are read, and the older ones are refused unread.
#include "cipher/EncryptedPhotoFile.h"
#include "cipher/PhotoFormat.h"

#include <filesystem>
#include <optional>

namespace umbravue::cipher {

enum class ReadingMode {
    BothFormats,  // every reader takes both formats, file by file
    SealedOnly,   // a photo of the older format is NotAuthenticated
};

// Whether a file of `format` is read at all under `mode`: NotAuthenticated for an existing
// file of the older format (however its header reads) when only sealed photos are taken;
// nullopt when the format's own reader is to judge the file, a missing one included.
std::optional<ReadResult> refusedUnread(ReadingMode mode, PhotoFormat format,
                                        const std::filesystem::path& path);

// The windows' choice for the session, made in the code window and stored nowhere: every
// start reads both formats. Set on the windows' thread; read by the loads of a sheet too.
ReadingMode programReadingMode();
void setProgramReadingMode(ReadingMode mode);

}  // namespace umbravue::cipher
