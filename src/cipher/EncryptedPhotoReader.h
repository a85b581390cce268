#pragma once
// The plain bytes of an encrypted photo file, deciphered piece by piece while they are read,
// so the whole plain photo never sits in memory. Only one piece (12,288 bytes) is held in
// plain form at a time, and it is wiped when the reader moves on or goes away. Any position
// can be read: the key start of a piece follows from the walk over the pieces before it.
#include "base/InputFile.h"
#include "base/Wipe.h"
#include "cipher/EncryptedPhotoFile.h"
#include "cipher/KeyTables.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <vector>

namespace umbravue::cipher {

class EncryptedPhotoReader {
public:
    // Opens the file and checks its header. A path that is not a regular file is Missing.
    // Throws base::FileError when an existing file cannot be opened.
    EncryptedPhotoReader(const KeyTables& keys, const std::filesystem::path& path);
    ~EncryptedPhotoReader();
    EncryptedPhotoReader(const EncryptedPhotoReader&) = delete;
    EncryptedPhotoReader& operator=(const EncryptedPhotoReader&) = delete;

    ReadResult result() const { return result_; }
    // L, the number of plain bytes (0 unless Ok).
    std::uint64_t size() const { return size_; }
    std::uint64_t position() const { return position_; }
    // Moves to a position from 0 to size(); anything beyond is clamped to size().
    void seek(std::uint64_t position);
    // Copies up to out.size() plain bytes from the position on and advances; fewer only at
    // the end. Throws base::FileError when the file is shorter than when it was opened.
    std::size_t read(std::span<std::uint8_t> out);

private:
    void loadPieceAt(std::uint64_t position);
    const std::uint8_t* encryptedPiece(std::uint64_t piece, std::size_t length);
    std::uint32_t keyStartOf(std::uint64_t piece);
    std::uint32_t advanceInto(std::uint32_t o, std::uint64_t piece) const;
    std::uint64_t pieceCount() const;

    const KeyTables& keys_;
    std::filesystem::path path_;
    std::unique_ptr<base::InputFile> file_;
    ReadResult result_ = ReadResult::Missing;
    std::uint64_t size_ = 0;
    std::uint64_t position_ = 0;
    base::SecretBytes piece_;        // the plain bytes of the loaded piece
    std::vector<std::uint8_t> run_;  // encrypted bytes of the pieces read last
    std::uint64_t runFirstPiece_ = 0;
    std::size_t runPieces_ = 0;
    std::uint64_t loadedPiece_ = 0;
    bool loaded_ = false;
    std::uint64_t walkPiece_ = 0;  // the walk has reached the key start of this piece
    std::uint32_t walkStart_ = 0;  // ... which is this key position
};

}  // namespace umbravue::cipher
