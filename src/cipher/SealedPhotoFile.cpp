#include "cipher/SealedPhotoFile.h"

#include "base/FileError.h"
#include "base/InputFile.h"
#include "base/SpareCores.h"
#include "base/Wipe.h"
#include "cipher/EncryptedPhotoFile.h"
#include "cipher/SealedPhotoName.h"
#include "cipher/SealedRecord.h"
#include "cipher/Sodium.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <sodium.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace umbravue::cipher {

namespace {

// The chunks read, sealed and written at a time (512 KiB of a photo).
constexpr std::uint64_t ChunksPerRun = 8;
// A large photo's chunks are sealed in parts of this many (2 MiB) on the spare cores, each part
// read and written at its own place; a photo of fewer than two parts is sealed in runs.
constexpr std::uint64_t ChunksPerPart = 32;

// A fresh file nonce for every file: the session's key seals many files.
SealedHeader newHeader(const SealedKeys& keys, std::uint8_t version)
{
    SealedHeader header{version, keys.params, keys.salt, {}, keys.keyCheck};
    ensureSodium();
    randombytes_buf(header.fileNonce.data(), header.fileNonce.size());
    return header;
}

// What a file records of its photo besides the bytes: the extension (version 1) or the name.
struct PhotoLabel {
    std::uint8_t version;
    std::string_view text;
};

// Record 0: the extension record of version 1, the name record of version 2.
base::SecretBytes labelRecordOf(const PhotoLabel& label, std::uint64_t photoLength)
{
    if (label.version == SealedVersion1) {
        if (!isRecordableExtension(label.text))
            throw std::invalid_argument("extension cannot be recorded: " + std::string(label.text));
        base::SecretBytes record(ExtensionRecordLength);  // unused bytes stay zero
        record[0] = static_cast<std::uint8_t>(label.text.size());
        std::copy(label.text.begin(), label.text.end(), record.begin() + 1);
        return record;
    }
    if (!isRecordablePhotoName(label.text))
        throw std::invalid_argument("photo name cannot be recorded");
    base::SecretBytes record(NameRecordLength);  // unused bytes stay zero
    for (std::size_t i = 0; i < 8; ++i)
        record[i] = static_cast<std::uint8_t>(photoLength >> (8 * i));
    record[8] = static_cast<std::uint8_t>(label.text.size());
    std::copy(label.text.begin(), label.text.end(), record.begin() + 9);
    return record;
}

// What every chunk of one new file is sealed with, and the file's head: the clear header and
// the sealed label record. The chunks hold the photo and, in version 2, zeros after it up to
// its size class.
struct Sealing {
    std::span<const std::uint8_t, 32> key;
    ClearHeader header;
    FileNonce fileNonce;
    SealedChunks chunks;
    std::uint64_t photoLength;
    std::vector<std::uint8_t> head;

    // The photo's bytes (not its padding) among chunks first to first + count - 1.
    std::size_t photoBytesOf(std::uint64_t first, std::size_t count) const
    {
        const std::uint64_t start = first * SealedChunkLength;
        const std::uint64_t end =
            std::min<std::uint64_t>(start + chunks.plainLengthOf(first, count), photoLength);
        return end > start ? static_cast<std::size_t>(end - start) : 0;
    }
    // Seals those chunks from `plain`, whose photo bytes the caller filled, into `sealed`: the
    // padding is made zero first. The length of their sealed bytes.
    std::size_t seal(std::uint64_t first, std::size_t count, std::uint8_t* plain,
                     std::uint8_t* sealed) const
    {
        const std::size_t length = chunks.plainLengthOf(first, count);
        std::fill(plain + photoBytesOf(first, count), plain + length, 0);
        for (std::size_t k = 0; k < count; ++k) {
            const std::uint64_t i = first + k;
            const bool last = i + 1 == chunks.count;
            const std::size_t chunk = last ? chunks.lastLength : SealedChunkLength;
            const SealedRecordKind kind =
                last ? SealedRecordKind::LastChunk : SealedRecordKind::Chunk;
            sealRecord(key, {header, fileNonce, kind, i + 1},
                       std::span(plain + k * SealedChunkLength, chunk),
                       std::span(sealed + k * SealedStoredChunkLength, chunk + SealedTagLength));
        }
        return length + count * SealedTagLength;
    }
};

Sealing startSealing(const SealedKeys& keys, std::uint64_t photoLength, const PhotoLabel& label)
{
    const base::SecretBytes record = labelRecordOf(label, photoLength);
    const std::uint64_t stored =
        label.version == SealedVersion1 ? photoLength : paddedPhotoLength(photoLength);
    const SealedHeader fields = newHeader(keys, label.version);
    Sealing sealing{keys.contentKey.bytes(),
                    encodeSealedHeader(fields),
                    fields.fileNonce,
                    sealedChunksOf(stored),
                    photoLength,
                    {}};
    sealing.head.assign(sealing.header.begin(), sealing.header.end());
    const SealedRecordKind recordKind =
        label.version == SealedVersion1 ? SealedRecordKind::Extension : SealedRecordKind::Name;
    std::vector<std::uint8_t> sealedRecord(record.size() + SealedTagLength);
    sealRecord(sealing.key, {sealing.header, sealing.fileNonce, recordKind, 0}, record,
               sealedRecord);
    sealing.head.insert(sealing.head.end(), sealedRecord.begin(), sealedRecord.end());
    return sealing;
}

// The header, the label record and the chunks, written in turn; `readPlain` fills the photo
// bytes of a run of chunks in turn, and padding (version 2) follows the photo's last byte as
// zeros.
void writeSealed(const SealedKeys& keys, std::uint64_t photoLength, const PhotoLabel& label,
                 base::SafeOutputFile& target, const PlainBytesSource& readPlain)
{
    const Sealing sealing = startSealing(keys, photoLength, label);
    target.write(sealing.head.data(), sealing.head.size());
    // A run of chunks at a time: one read and one write for many chunks, no more memory than
    // the photo needs.
    const SealedChunks& chunks = sealing.chunks;
    const auto runChunks = static_cast<std::size_t>(std::min(chunks.count, ChunksPerRun));
    base::SecretBytes plain(runChunks * SealedChunkLength);
    std::vector<std::uint8_t> sealed(runChunks * SealedStoredChunkLength);
    for (std::uint64_t first = 0; first < chunks.count; first += runChunks) {
        const auto inRun =
            static_cast<std::size_t>(std::min<std::uint64_t>(runChunks, chunks.count - first));
        readPlain(plain.data(), sealing.photoBytesOf(first, inRun));
        target.write(sealed.data(), sealing.seal(first, inRun, plain.data(), sealed.data()));
    }
}

// A large photo in parts on the spare cores: each part read at its place in the source, sealed,
// and written at its place in the target.
void writeSealedInParts(const SealedKeys& keys, base::InputFile& source, std::uint64_t photoLength,
                        std::string_view photoName, base::SafeOutputFile& target)
{
    const Sealing sealing = startSealing(keys, photoLength, {SealedVersion2, photoName});
    target.writeAt(sealing.head.data(), sealing.head.size(), 0);
    const std::uint64_t count = sealing.chunks.count;
    base::forEachPartOnSpareCores((count + ChunksPerPart - 1) / ChunksPerPart, [&] {
        struct Buffers {
            base::SecretBytes plain = base::SecretBytes(ChunksPerPart * SealedChunkLength);
            std::vector<std::uint8_t> sealed =
                std::vector<std::uint8_t>(ChunksPerPart * SealedStoredChunkLength);
        };
        auto buffers = std::make_shared<Buffers>();
        return [&, buffers](std::uint64_t part) {
            const std::uint64_t first = part * ChunksPerPart;
            const auto inPart =
                static_cast<std::size_t>(std::min<std::uint64_t>(ChunksPerPart, count - first));
            const std::size_t length = sealing.photoBytesOf(first, inPart);
            if (source.readAt(buffers->plain.data(), length, first * SealedChunkLength) != length)
                throw base::FileError(source.path(), base::FileFault::ChangedWhileRead);
            target.writeAt(
                buffers->sealed.data(),
                sealing.seal(first, inPart, buffers->plain.data(), buffers->sealed.data()),
                sealing.head.size() + first * SealedStoredChunkLength);
        };
    });
    target.writtenUpTo(sealedFileLength(photoLength, SealedVersion2));
    std::uint8_t extra = 0;
    if (source.readAt(&extra, 1, photoLength) != 0)
        throw base::FileError(source.path(), base::FileFault::ChangedWhileRead);
}

// Reads `plain` in turn.
std::function<void(std::uint8_t*, std::size_t)> bytesFrom(std::span<const std::uint8_t> plain)
{
    return [plain, offset = std::size_t{0}](std::uint8_t* data, std::size_t size) mutable {
        std::copy_n(plain.begin() + std::ptrdiff_t(offset), size, data);
        offset += size;
    };
}

}  // namespace

void writeSealedPhoto(const SealedKeys& keys, const std::filesystem::path& sourcePath,
                      std::string_view photoName, base::SafeOutputFile& target)
{
    base::InputFile source(sourcePath);
    const std::uint64_t length = source.size();
    if (sealedChunksOf(paddedPhotoLength(length)).count >= 2 * ChunksPerPart) {
        writeSealedInParts(keys, source, length, photoName, target);
        return;
    }
    writeSealed(
        keys, length, {SealedVersion2, photoName}, target,
        [&source](std::uint8_t* data, std::size_t size) { source.readExactly(data, size); });
    std::uint8_t extra = 0;
    if (source.read(&extra, 1) != 0)
        throw base::FileError(sourcePath, base::FileFault::ChangedWhileRead);
}

void writeSealedBytes(const SealedKeys& keys, std::span<const std::uint8_t> plain,
                      std::string_view photoName, base::SafeOutputFile& target)
{
    writeSealed(keys, plain.size(), {SealedVersion2, photoName}, target, bytesFrom(plain));
}

void writeVersion1SealedBytes(const SealedKeys& keys, std::span<const std::uint8_t> plain,
                              std::string_view extension, base::SafeOutputFile& target)
{
    writeSealed(keys, plain.size(), {SealedVersion1, extension}, target, bytesFrom(plain));
}

void writeSealedStream(const SealedKeys& keys, std::uint64_t length, std::string_view photoName,
                       base::SafeOutputFile& target, const PlainBytesSource& readPlain)
{
    writeSealed(keys, length, {SealedVersion2, photoName}, target, readPlain);
}

void sealPhotoFile(const SealedKeys& keys, const std::filesystem::path& sourcePath,
                   const std::filesystem::path& targetPath, std::string_view photoName,
                   base::ExistingTarget existing, base::FolderSync sync)
{
    base::SafeOutputFile target(targetPath, existing);
    writeSealedPhoto(keys, sourcePath, photoName, target);
    target.commit(sync);
}

}  // namespace umbravue::cipher
