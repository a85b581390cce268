#pragma once
// Whether the plain bytes of an encrypted file, or of a decrypted copy on its way to disk,
// are a video: told by their first bytes, as browse/VideoRecognition.h tells plain files.
#include "base/SafeOutputFile.h"
#include "browse/VideoRecognition.h"
#include "fileops/EncryptedPhotoSource.h"

namespace umbravue::fileops {

// The container of a source opened Ok, read from its first bytes; the source is back at
// position 0 afterwards. A first chunk that does not open (a damaged sealed file) gives None:
// the photo's own read then finds the damage.
browse::VideoContainer videoContainerOf(EncryptedPhotoSource& source);

// The container of what `file` holds so far, read back from its first bytes.
browse::VideoContainer videoContainerOfWritten(base::SafeOutputFile& file);

}  // namespace umbravue::fileops
