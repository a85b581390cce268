#pragma once
// The plain bytes of a sealed photo file, opened chunk by chunk while they are read: any
// position can be read without going over the file before it, and only one chunk (64 KiB)
// is held in plain form, wiped when the reader moves on or goes away. A chunk that does not
// open is never handed out, not even in part.
#include "base/InputFile.h"
#include "base/Wipe.h"
#include "cipher/EncryptedPhotoFile.h"
#include "cipher/SealedKeyRing.h"
#include "cipher/SealedPhotoFormat.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace umbravue::cipher {

class SealedPhotoReader {
public:
    // Opens the file, judges its header, checks the code, and opens the extension record
    // and the last chunk, so a cut or extended file is Damaged at once and size() is known.
    // A path that is not a regular file is Missing; a header whose key check does not
    // match is WrongCode. Throws base::FileError when an existing file cannot be opened or
    // read, std::logic_error when the ring holds no code.
    SealedPhotoReader(SealedKeyRing& ring, const std::filesystem::path& path);
    ~SealedPhotoReader();
    SealedPhotoReader(const SealedPhotoReader&) = delete;
    SealedPhotoReader& operator=(const SealedPhotoReader&) = delete;

    ReadResult result() const { return result_; }
    // The number of plain bytes (0 unless Ok): the photo's own, never the padding of version 2.
    std::uint64_t size() const { return size_; }
    // The file's format version (0 unless Ok).
    std::uint8_t version() const { return version_; }
    std::uint64_t position() const { return position_; }
    const std::filesystem::path& path() const { return path_; }
    // The recorded extension (empty unless Ok); in version 2 that of the photo's name
    // (extensionOfPhotoName).
    const std::string& extension() const { return extension_; }
    // The sealed photo name of version 2 (empty unless Ok, and in version 1).
    const std::string& photoName() const { return photoName_; }
    // Moves to a position from 0 to size(); anything beyond is clamped to size().
    void seek(std::uint64_t position);
    // Copies up to out.size() plain bytes from the position on and advances; fewer only at
    // the end. Throws base::FileError with CipherFault::PhotoDamaged when a chunk does not
    // open, with FileFault::ChangedWhileRead when the file became shorter.
    std::size_t read(std::span<std::uint8_t> out);
    // Opens the chunks that hold padding only, which read() never reaches (version 2): a
    // reader that checks a whole file checks them too. False when one does not open. Throws
    // base::FileError with FileFault::ChangedWhileRead when the file became shorter.
    bool paddingOpens();

    // The number of chunks of a reader opened Ok.
    std::uint64_t chunkCount() const { return chunks_.count; }
    // Opens `count` chunks from chunk `first` on straight into `plain` (their plain bytes one
    // after another), their sealed bytes read into `sealed`; false when one does not open, and
    // then `plain` is wiped. Leaves the position alone and may be called from several threads
    // at once, each with buffers of its own: the parts of a large photo. Throws
    // base::FileError with FileFault::ChangedWhileRead when the file became shorter.
    bool openChunks(std::uint64_t first, std::size_t count, std::span<std::uint8_t> sealed,
                    std::span<std::uint8_t> plain) const;

private:
    ReadResult open(SealedKeyRing& ring);
    bool openExtensionRecord();
    bool openNameRecord();
    bool openChunk(std::uint64_t index);
    void loadChunk(std::uint64_t index);

    std::filesystem::path path_;
    std::unique_ptr<base::InputFile> file_;
    ReadResult result_ = ReadResult::Missing;
    std::shared_ptr<const SealedKeys> keys_;
    ClearHeader header_{};
    FileNonce fileNonce_{};
    SealedChunks chunks_;
    std::string extension_;
    std::string photoName_;
    std::uint64_t photoLength_ = 0;  // L; the chunks may hold padding beyond
    std::uint64_t size_ = 0;
    std::uint8_t version_ = 0;
    std::size_t bodyOffset_ = SealedHeaderLength;
    std::uint64_t position_ = 0;
    base::SecretBytes plain_;           // the plain bytes of the loaded chunk
    std::vector<std::uint8_t> sealed_;  // the sealed bytes of the chunk read last
    std::uint64_t loadedChunk_ = 0;
    bool loaded_ = false;
};

}  // namespace umbravue::cipher
