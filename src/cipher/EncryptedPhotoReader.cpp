#include "cipher/EncryptedPhotoReader.h"

#include "base/FileError.h"
#include "base/InputFile.h"
#include "cipher/PhotoCipherTransform.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace umbravue::cipher {

namespace {

// Encrypted bytes are fetched in runs of this many pieces: a decoder reads a few kilobytes at
// a time, and a system call per piece would cost more than deciphering it.
constexpr std::size_t PiecesPerRun = 16;

}  // namespace

EncryptedPhotoReader::EncryptedPhotoReader(const KeyTables& keys, const std::filesystem::path& path)
    : keys_(keys), path_(path)
{
    OpenedEncryptedPhoto opened = openEncryptedPhoto(keys, path);
    file_ = std::move(opened.file);
    result_ = opened.result;
    if (result_ == ReadResult::Ok) {
        size_ = opened.length;
        piece_.resize(ChunkLength);
    }
}

EncryptedPhotoReader::~EncryptedPhotoReader() = default;

void EncryptedPhotoReader::seek(std::uint64_t position)
{
    position_ = std::min(position, size_);
}

std::size_t EncryptedPhotoReader::read(std::span<std::uint8_t> out)
{
    std::size_t copied = 0;
    while (copied < out.size() && position_ < size_) {
        loadPieceAt(position_);
        const std::uint64_t pieceStart = loadedPiece_ * ChunkLength;
        const auto offset = static_cast<std::size_t>(position_ - pieceStart);
        const auto pieceLength =
            static_cast<std::size_t>(std::min<std::uint64_t>(ChunkLength, size_ - pieceStart));
        const std::size_t n = std::min(out.size() - copied, pieceLength - offset);
        std::memcpy(out.data() + copied, piece_.data() + offset, n);
        copied += n;
        position_ += n;
    }
    return copied;
}

// Pieces are whole chunks and one last piece of 1 to 12,288 bytes (an empty photo has one
// empty piece, which holds nothing to read).
std::uint64_t EncryptedPhotoReader::pieceCount() const
{
    return size_ == 0 ? 1 : (size_ + ChunkLength - 1) / ChunkLength;
}

void EncryptedPhotoReader::loadPieceAt(std::uint64_t position)
{
    const std::uint64_t piece = position / ChunkLength;
    if (loaded_ && piece == loadedPiece_) return;
    const std::uint64_t start = piece * ChunkLength;
    const auto length =
        static_cast<std::size_t>(std::min<std::uint64_t>(ChunkLength, size_ - start));
    const std::uint32_t keyStart = keyStartOf(piece);
    loaded_ = false;
    base::wipe(piece_.data(), piece_.size());
    const std::uint8_t* encrypted = encryptedPiece(piece, length);
    std::memcpy(piece_.data(), encrypted, length);
    transformPiece(keys_, keyStart, std::span(piece_.data(), length));
    loadedPiece_ = piece;
    loaded_ = true;
}

// The encrypted bytes of a piece, from the run held or from a new run read from the file.
const std::uint8_t* EncryptedPhotoReader::encryptedPiece(std::uint64_t piece, std::size_t length)
{
    if (piece < runFirstPiece_ || piece >= runFirstPiece_ + runPieces_) {
        const std::uint64_t start = piece * ChunkLength;
        const auto runLength = static_cast<std::size_t>(
            std::min<std::uint64_t>(ChunkLength * PiecesPerRun, size_ - start));
        run_.resize(runLength);
        runPieces_ = 0;
        if (file_->readAt(run_.data(), runLength, HeaderLength + start) != runLength)
            throw base::FileError(path_, base::FileFault::ChangedWhileRead);
        runFirstPiece_ = piece;
        runPieces_ = std::max<std::size_t>(1, (runLength + ChunkLength - 1) / ChunkLength);
    }
    const std::size_t offset = static_cast<std::size_t>(piece - runFirstPiece_) * ChunkLength;
    if (offset + length > run_.size()) throw std::logic_error("piece outside the run read");
    return run_.data() + offset;
}

// The walk only runs forward: a piece before the one reached starts it again from the
// beginning, which costs one table look-up per piece.
std::uint32_t EncryptedPhotoReader::keyStartOf(std::uint64_t piece)
{
    if (walkStart_ == 0 || piece < walkPiece_) {
        walkPiece_ = 0;
        walkStart_ = advanceInto(WalkStart, 0);
    }
    while (walkPiece_ < piece) {
        ++walkPiece_;
        walkStart_ = advanceInto(walkStart_, walkPiece_);
    }
    return walkStart_;
}

// The step taken before a piece; the last one brings the short-piece rule.
std::uint32_t EncryptedPhotoReader::advanceInto(std::uint32_t o, std::uint64_t piece) const
{
    if (piece + 1 < pieceCount()) return advanceWalk(keys_, o, std::nullopt);
    return advanceWalk(keys_, o, static_cast<std::size_t>(size_ - piece * ChunkLength));
}

}  // namespace umbravue::cipher
