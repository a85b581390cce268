#include "cipher/SealedPhotoReader.h"

#include "base/FileError.h"
#include "cipher/CipherFault.h"
#include "cipher/SealedRecord.h"

#include <algorithm>
#include <cstring>

namespace umbravue::cipher {

SealedPhotoReader::SealedPhotoReader(SealedKeyRing& ring, const std::filesystem::path& path)
    : path_(path)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return;  // Missing
    file_ = std::make_unique<base::InputFile>(path);
    if (!file_->isRegular()) return;  // replaced meanwhile
    result_ = open(ring);
    if (result_ != ReadResult::Ok) {
        keys_.reset();
        extension_.clear();
        size_ = 0;
    }
}

SealedPhotoReader::~SealedPhotoReader() = default;

ReadResult SealedPhotoReader::open(SealedKeyRing& ring)
{
    std::array<std::uint8_t, SealedHeaderLength> head{};
    const std::optional<SealedChunks> chunks = sealedChunksOfFile(file_->size());
    if (!chunks || file_->readAt(head.data(), head.size(), 0) != head.size())
        return ReadResult::Damaged;
    std::copy_n(head.begin(), SealedClearHeaderLength, header_.begin());
    const std::optional<SealedHeader> header = decodeSealedHeader(header_);
    if (!header) return ReadResult::Damaged;
    chunks_ = *chunks;
    fileNonce_ = header->fileNonce;

    keys_ = ring.keysFor(header->salt, header->params);
    if (!keyCheckMatches(*keys_, header->keyCheck)) return ReadResult::WrongCode;

    base::SecretBytes record(ExtensionRecordLength);
    const auto sealedRecord = std::span(head).subspan(SealedClearHeaderLength);
    if (!openRecord(keys_->contentKey.bytes(),
                    {header_, fileNonce_, SealedRecordKind::Extension, 0}, sealedRecord, record))
        return ReadResult::Damaged;
    const std::size_t n = record[0];
    if (n >= ExtensionRecordLength) return ReadResult::Damaged;
    // Every writer leaves the field's unused bytes zero: anything else was made on purpose.
    if (std::any_of(record.begin() + 1 + std::ptrdiff_t(n), record.end(),
                    [](std::uint8_t byte) { return byte != 0; }))
        return ReadResult::Damaged;
    std::string extension(record.begin() + 1, record.begin() + 1 + std::ptrdiff_t(n));
    if (!isRecordableExtension(extension)) return ReadResult::Damaged;

    plain_.resize(SealedChunkLength);
    sealed_.resize(SealedStoredChunkLength);
    if (!openChunk(chunks_.count - 1)) return ReadResult::Damaged;
    extension_ = std::move(extension);
    size_ = chunks_.photoLength();
    return ReadResult::Ok;
}

// Reads chunk `index` and opens it into plain_; false when it does not open.
bool SealedPhotoReader::openChunk(std::uint64_t index)
{
    loaded_ = false;
    const bool last = index + 1 == chunks_.count;
    const std::size_t length = last ? chunks_.lastLength : SealedChunkLength;
    const std::span<std::uint8_t> sealed(sealed_.data(), length + SealedTagLength);
    if (file_->readAt(sealed.data(), sealed.size(),
                      SealedHeaderLength + index * SealedStoredChunkLength) != sealed.size())
        throw base::FileError(path_, base::FileFault::ChangedWhileRead);
    const SealedRecordKind kind = last ? SealedRecordKind::LastChunk : SealedRecordKind::Chunk;
    if (!openRecord(keys_->contentKey.bytes(), {header_, fileNonce_, kind, index + 1}, sealed,
                    std::span(plain_.data(), length)))
        return false;
    loadedChunk_ = index;
    loaded_ = true;
    return true;
}

bool SealedPhotoReader::openChunks(std::uint64_t first, std::size_t count,
                                   std::span<std::uint8_t> sealed,
                                   std::span<std::uint8_t> plain) const
{
    const std::size_t plainLength = chunks_.plainLengthOf(first, count);
    const std::size_t sealedLength = plainLength + count * SealedTagLength;
    if (file_->readAt(sealed.data(), sealedLength,
                      SealedHeaderLength + first * SealedStoredChunkLength) != sealedLength)
        throw base::FileError(path_, base::FileFault::ChangedWhileRead);
    for (std::size_t k = 0; k < count; ++k) {
        const std::uint64_t index = first + k;
        const bool last = index + 1 == chunks_.count;
        const std::size_t length = last ? chunks_.lastLength : SealedChunkLength;
        const SealedRecordKind kind = last ? SealedRecordKind::LastChunk : SealedRecordKind::Chunk;
        if (!openRecord(keys_->contentKey.bytes(), {header_, fileNonce_, kind, index + 1},
                        sealed.subspan(k * SealedStoredChunkLength, length + SealedTagLength),
                        plain.subspan(k * SealedChunkLength, length))) {
            base::wipe(plain.data(), plainLength);
            return false;
        }
    }
    return true;
}

void SealedPhotoReader::loadChunk(std::uint64_t index)
{
    if (loaded_ && loadedChunk_ == index) return;
    if (!openChunk(index)) throw base::FileError(path_, CipherFault::PhotoDamaged);
}

void SealedPhotoReader::seek(std::uint64_t position)
{
    position_ = std::min(position, size_);
}

std::size_t SealedPhotoReader::read(std::span<std::uint8_t> out)
{
    std::size_t copied = 0;
    while (copied < out.size() && position_ < size_) {
        const std::uint64_t index = position_ / SealedChunkLength;
        loadChunk(index);
        const auto offset = static_cast<std::size_t>(position_ - index * SealedChunkLength);
        const std::size_t length =
            index + 1 == chunks_.count ? chunks_.lastLength : SealedChunkLength;
        const std::size_t n = std::min(out.size() - copied, length - offset);
        std::memcpy(out.data() + copied, plain_.data() + offset, n);
        copied += n;
        position_ += n;
    }
    return copied;
}

}  // namespace umbravue::cipher
