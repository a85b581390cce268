/*
 * Opens a sealed photo file with the keys its header calls for and gives out its plain bytes from
 * any position. The constructor runs every opening check through open(), and the rest of the class
 * is meant for a reader whose result is Ok. read() moves position_ along and has loadChunk() bring
 * the chunk it needs into plain_, a single buffer that paddingOpens() overwrites as well, so these
 * calls must not overlap. openChunks() stands apart: it changes no member and works in the
 * caller's buffers.
 */
#include "cipher/SealedPhotoReader.h"

#include "base/FileError.h"
#include "cipher/CipherFault.h"
#include "cipher/SealedPhotoName.h"
#include "cipher/SealedRecord.h"

#include <algorithm>
#include <cstring>
#include <sodium.h>

namespace umbravue::cipher {

SealedPhotoReader::SealedPhotoReader(SealedKeyRing& ring, const std::filesystem::path& path)
    : path_(path)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return;  // Missing
    file_ = std::make_unique<base::InputFile>(path);
    if (!file_->isRegular()) return;  // replaced meanwhile
    result_ = open(ring);
    // open() fills the keys and names before its last check, so a file whose last chunk fails has
    // them set by now. Clearing them keeps the accessors empty unless Ok.
    if (result_ != ReadResult::Ok) {
        keys_.reset();
        extension_.clear();
        photoName_.clear();
        size_ = 0;
    }
}

SealedPhotoReader::~SealedPhotoReader() = default;

ReadResult SealedPhotoReader::open(SealedKeyRing& ring)
{
    if (file_->readAt(header_.data(), header_.size(), 0) != header_.size())
        return ReadResult::Damaged;
    const std::optional<SealedHeader> header = decodeSealedHeader(header_);
    if (!header) return ReadResult::Damaged;
    // The file's length alone settles the chunk layout, so a length that fits none is refused
    // before keysFor() may have to derive a key.
    const std::optional<SealedChunks> chunks = sealedChunksOfFile(file_->size(), header->version);
    if (!chunks) return ReadResult::Damaged;
    chunks_ = *chunks;
    fileNonce_ = header->fileNonce;
    bodyOffset_ = sealedBodyOffset(header->version);

    keys_ = ring.keysFor(header->salt, header->params);
    // Judged before any record is opened: under a wrong code the records would fail too, and the
    // file would be reported as Damaged.
    if (!keyCheckMatches(*keys_, header->keyCheck)) return ReadResult::WrongCode;

    // Has to come before openChunk(), which tells photo bytes from padding by the photoLength_ set
    // here.
    const bool recordOpens =
        header->version == SealedVersion1 ? openExtensionRecord() : openNameRecord();
    if (!recordOpens) return ReadResult::Damaged;
    plain_.resize(SealedChunkLength);
    sealed_.resize(SealedStoredChunkLength);
    // Opened under the LastChunk kind, which no other chunk has, so a file cut at a chunk boundary
    // does not pass.
    if (!openChunk(chunks_.count - 1)) return ReadResult::Damaged;
    // Set only after every check has passed; until then read() and seek() see an empty photo.
    size_ = photoLength_;
    version_ = header->version;
    return ReadResult::Ok;
}

namespace {

// Every writer leaves a field's unused bytes zero: anything else was made on purpose.
bool isZero(std::span<const std::uint8_t> bytes)
{
    // An empty span passes, as when a name fills its field to the end.
    return std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t byte) { return byte == 0; });
}

}  // namespace

bool SealedPhotoReader::openExtensionRecord()
{
    std::array<std::uint8_t, ExtensionRecordLength + SealedTagLength> sealed{};
    if (file_->readAt(sealed.data(), sealed.size(), SealedClearHeaderLength) != sealed.size())
        return false;
    base::SecretBytes record(ExtensionRecordLength);
    if (!openRecord(keys_->contentKey.bytes(),
                    {header_, fileNonce_, SealedRecordKind::Extension, 0}, sealed, record))
        return false;
    const std::size_t n = record[0];
    // The first byte counts the letters after it. The range test must stay in front, because
    // subspan() beyond the record's end is undefined.
    if (n >= ExtensionRecordLength || !isZero(std::span(record).subspan(1 + n))) return false;
    std::string extension(record.begin() + 1, record.begin() + 1 + std::ptrdiff_t(n));
    if (!isRecordableExtension(extension)) return false;
    extension_ = std::move(extension);
    // Version 1 has no padding, so the chunks hold the photo and nothing more.
    photoLength_ = chunks_.photoLength();
    return true;
}

bool SealedPhotoReader::openNameRecord()
{
    std::array<std::uint8_t, NameRecordLength + SealedTagLength> sealed{};
    if (file_->readAt(sealed.data(), sealed.size(), SealedClearHeaderLength) != sealed.size())
        return false;
    base::SecretBytes record(NameRecordLength);
    if (!openRecord(keys_->contentKey.bytes(), {header_, fileNonce_, SealedRecordKind::Name, 0},
                    sealed, record))
        return false;
    std::uint64_t length = 0;
    // The length is stored lowest byte first: 10 27 followed by six zeros gives 0x2710, or 10000.
    for (int i = 7; i >= 0; --i) length = length << 8 | record[std::size_t(i)];
    const std::size_t n = record[8];
    const std::span<const std::uint8_t> field = std::span(record).subspan(9);
    // `n` comes from one byte and cannot exceed 255, so this stays in range as long as the field
    // holds that many bytes.
    if (!isZero(field.subspan(n))) return false;
    std::string name(field.begin(), field.begin() + std::ptrdiff_t(n));
    // The chunks hold exactly the padded photo: the length cannot be moved within its class
    // without the key, and no file of another length passes. A length near 2^64 whose class
    // wraps around to a small one is no photo that fits its chunks.
    if (!isRecordablePhotoName(name) || length > chunks_.photoLength() ||
        paddedPhotoLength(length) != chunks_.photoLength())
        return false;
    photoName_ = std::move(name);
    extension_ = extensionOfPhotoName(photoName_);
    // May be less than the chunks hold; the rest is padding, which openChunk() and openChunks()
    // compare with zero.
    photoLength_ = length;
    return true;
}

// Reads chunk `index` and opens it into plain_; false when it does not open, or when its
// padding (version 2) holds anything but zeros.
bool SealedPhotoReader::openChunk(std::uint64_t index)
{
    // plain_ is about to be overwritten. Should opening fail or throw, loadChunk() must not take
    // the old index for a loaded chunk.
    loaded_ = false;
    const bool last = index + 1 == chunks_.count;
    const std::size_t length = last ? chunks_.lastLength : SealedChunkLength;
    const std::span<std::uint8_t> sealed(sealed_.data(), length + SealedTagLength);
    // The layout was computed from the size at opening, so a short read means that the file has
    // shrunk since, not that it is damaged.
    if (file_->readAt(sealed.data(), sealed.size(),
                      bodyOffset_ + index * SealedStoredChunkLength) != sealed.size())
        throw base::FileError(path_, base::FileFault::ChangedWhileRead);
    const SealedRecordKind kind = last ? SealedRecordKind::LastChunk : SealedRecordKind::Chunk;
    // Number 0 belongs to the extension or name record, so chunk 0 is opened as 1.
    if (!openRecord(keys_->contentKey.bytes(), {header_, fileNonce_, kind, index + 1}, sealed,
                    std::span(plain_.data(), length)))
        return false;
    const std::uint64_t start = index * SealedChunkLength;
    // With a photoLength_ of 100000, chunk 1 starts at 65536 and has 34464 photo bytes; whatever
    // follows them must be zero. A chunk 2 would be padding from its first byte.
    if (start + length > photoLength_) {
        const std::size_t photoPart =
            photoLength_ > start ? static_cast<std::size_t>(photoLength_ - start) : 0;
        if (!isZero(std::span(plain_.data() + photoPart, length - photoPart))) {
            sodium_memzero(plain_.data(), length);
            return false;
        }
    }
    loadedChunk_ = index;
    loaded_ = true;
    return true;
}

bool SealedPhotoReader::openChunks(std::uint64_t first, std::size_t count,
                                   std::span<std::uint8_t> sealed,
                                   std::span<std::uint8_t> plain) const
{
    // The caller keeps first + count within chunkCount() and passes buffers of at least these two
    // lengths.
    const std::size_t plainLength = chunks_.plainLengthOf(first, count);
    const std::size_t sealedLength = plainLength + count * SealedTagLength;
    // Stored chunks lie back to back and only the last can be shorter, so one read fetches them
    // all and `k` times the full length finds each.
    if (file_->readAt(sealed.data(), sealedLength, bodyOffset_ + first * SealedStoredChunkLength) !=
        sealedLength)
        throw base::FileError(path_, base::FileFault::ChangedWhileRead);
    for (std::size_t k = 0; k < count; ++k) {
        const std::uint64_t index = first + k;
        const bool last = index + 1 == chunks_.count;
        const std::size_t length = last ? chunks_.lastLength : SealedChunkLength;
        const SealedRecordKind kind = last ? SealedRecordKind::LastChunk : SealedRecordKind::Chunk;
        if (!openRecord(keys_->contentKey.bytes(), {header_, fileNonce_, kind, index + 1},
                        sealed.subspan(k * SealedStoredChunkLength, length + SealedTagLength),
                        plain.subspan(k * SealedChunkLength, length))) {
            // Chunks before the failing one are already in plain form here, so the whole range is
            // wiped.
            base::wipe(plain.data(), plainLength);
            return false;
        }
    }
    // The padding after the photo's last byte (version 2) holds zeros only.
    const std::uint64_t start = first * SealedChunkLength;
    // Padding can begin inside one chunk and run through the following ones, so it is checked once
    // over the whole range after all have opened.
    if (start + plainLength > photoLength_) {
        const std::size_t photoPart =
            photoLength_ > start ? static_cast<std::size_t>(photoLength_ - start) : 0;
        if (!isZero(plain.subspan(photoPart, plainLength - photoPart))) {
            base::wipe(plain.data(), plainLength);
            return false;
        }
    }
    return true;
}

void SealedPhotoReader::loadChunk(std::uint64_t index)
{
    // Lets many small reads within one chunk open it only once.
    if (loaded_ && loadedChunk_ == index) return;
    if (!openChunk(index)) throw base::FileError(path_, CipherFault::PhotoDamaged);
}

// With a size of 100000 and 5 chunks the loop starts at (100000 + 65535) / 65536 = 2 and opens
// chunks 2 and 3. The position stays, but plain_ then holds another chunk, which the next read()
// replaces.
bool SealedPhotoReader::paddingOpens()
{
    // The last chunk opened with the file; the first one that holds no photo byte is where
    // read() stops.
    for (std::uint64_t index = (size_ + SealedChunkLength - 1) / SealedChunkLength;
         index + 1 < chunks_.count; ++index)
        if (!openChunk(index)) return false;
    return true;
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
        // When this throws, the bytes of earlier chunks are already in `out` and position_ stands
        // after them.
        loadChunk(index);
        const auto offset = static_cast<std::size_t>(position_ - index * SealedChunkLength);
        const std::size_t length =
            index + 1 == chunks_.count ? chunks_.lastLength : SealedChunkLength;
        // The smallest of the room left in `out`, the rest of the chunk and the rest of the photo;
        // the last keeps padding out. Reading 10 bytes at 65530 of a longer photo copies 6, then 4
        // from the next chunk.
        const std::size_t n = static_cast<std::size_t>(
            std::min<std::uint64_t>({out.size() - copied, length - offset, size_ - position_}));
        std::memcpy(out.data() + copied, plain_.data() + offset, n);
        copied += n;
        position_ += n;
    }
    return copied;
}

}  // namespace umbravue::cipher
