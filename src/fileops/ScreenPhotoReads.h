#pragma once
// How each viewer reads a photo for the screen, on a worker thread of ScreenPhotoLoader: a
// plain photo decoded from its file, an encrypted one opened, deciphered and authenticated
// whole in memory the program wipes before the decoder sees a byte of it.
#include "fileops/EncryptedPhotoSource.h"
#include "fileops/ScreenPhotoLoader.h"

#include <atomic>
#include <functional>
#include <string>

namespace umbravue::fileops {

ScreenPhoto readPlainPhotoForScreen(const std::string& path, QSize box);

// A sealed name is remembered in programShownPhotoNames(); a video is told by its first bytes
// and not read further. The verdict is the source's cipher::ReadResult (Damaged also for bytes that turn out damaged
// while they are read whole), the format its cipher::PhotoFormat. A stop asked for after the
// bytes were read skips the decode. The keys must not change until `keysDone` runs, before
// the decode (and before the return).
ScreenPhoto readEncryptedPhotoForScreen(const PhotoKeys& keys, const std::string& path, QSize box,
                                        const std::atomic_bool& stop,
                                        const std::function<void()>& keysDone);

}  // namespace umbravue::fileops
