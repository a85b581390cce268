#include "cipher/SealedPhotoFile.h"

#include "base/FileError.h"
#include "base/InputFile.h"
#include "base/SpareCores.h"
#include "base/Wipe.h"
#include "cipher/EncryptedPhotoFile.h"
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
SealedHeader newHeader(const SealedKeys& keys)
{
    SealedHeader header{keys.params, keys.salt, {}, keys.keyCheck};
    ensureSodium();
    randombytes_buf(header.fileNonce.data(), header.fileNonce.size());
    return header;
}

// What every chunk of one new file is sealed with, and the file's head: the clear header and
// the sealed extension record.
struct Sealing {
    std::span<const std::uint8_t, 32> key;
    ClearHeader header;
    FileNonce fileNonce;
    SealedChunks chunks;
    std::array<std::uint8_t, SealedHeaderLength> head;

    // Seals those chunks from `plain` into `sealed`; the length of their sealed bytes.
    std::size_t seal(std::uint64_t first, std::size_t count, const std::uint8_t* plain,
                     std::uint8_t* sealed) const
    {
        for (std::size_t k = 0; k < count; ++k) {
            const std::uint64_t i = first + k;
            const bool last = i + 1 == chunks.count;
            const std::size_t length = last ? chunks.lastLength : SealedChunkLength;
            const SealedRecordKind kind =
                last ? SealedRecordKind::LastChunk : SealedRecordKind::Chunk;
            sealRecord(key, {header, fileNonce, kind, i + 1},
                       std::span(plain + k * SealedChunkLength, length),
                       std::span(sealed + k * SealedStoredChunkLength, length + SealedTagLength));
        }
        return chunks.plainLengthOf(first, count) + count * SealedTagLength;
    }
};

Sealing startSealing(const SealedKeys& keys, std::uint64_t photoLength, std::string_view extension)
{
    if (!isRecordableExtension(extension))
        throw std::invalid_argument("extension cannot be recorded: " + std::string(extension));
    const SealedHeader fields = newHeader(keys);
    Sealing sealing{keys.contentKey.bytes(),
                    encodeSealedHeader(fields),
                    fields.fileNonce,
                    sealedChunksOf(photoLength),
                    {}};
    std::copy(sealing.header.begin(), sealing.header.end(), sealing.head.begin());
    std::array<std::uint8_t, ExtensionRecordLength> record{};  // unused bytes stay zero
    record[0] = static_cast<std::uint8_t>(extension.size());
    std::copy(extension.begin(), extension.end(), record.begin() + 1);
    sealRecord(sealing.key, {sealing.header, sealing.fileNonce, SealedRecordKind::Extension, 0},
               record, std::span(sealing.head).subspan(SealedClearHeaderLength));
    return sealing;
}

// The header, the extension record and the chunks, written in turn; `readPlain` fills the
// plain bytes of a run of chunks in turn.
void writeSealed(const SealedKeys& keys, std::uint64_t photoLength, std::string_view extension,
                 base::SafeOutputFile& target,
                 const std::function<void(std::uint8_t*, std::size_t)>& readPlain)
{
    const Sealing sealing = startSealing(keys, photoLength, extension);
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
        readPlain(plain.data(), sealing.chunks.plainLengthOf(first, inRun));
        target.write(sealed.data(), sealing.seal(first, inRun, plain.data(), sealed.data()));
    }
}

// A large photo in parts on the spare cores: each part read at its place in the source, sealed,
// and written at its place in the target.
void writeSealedInParts(const SealedKeys& keys, base::InputFile& source, std::uint64_t photoLength,
                        std::string_view extension, base::SafeOutputFile& target)
{
    const Sealing sealing = startSealing(keys, photoLength, extension);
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
            const std::size_t length = sealing.chunks.plainLengthOf(first, inPart);
            if (source.readAt(buffers->plain.data(), length, first * SealedChunkLength) != length)
                throw base::FileError(source.path(), base::FileFault::ChangedWhileRead);
            target.writeAt(
                buffers->sealed.data(),
                sealing.seal(first, inPart, buffers->plain.data(), buffers->sealed.data()),
                SealedHeaderLength + first * SealedStoredChunkLength);
        };
    });
    target.writtenUpTo(sealedFileLength(photoLength));
    std::uint8_t extra = 0;
    if (source.readAt(&extra, 1, photoLength) != 0)
        throw base::FileError(source.path(), base::FileFault::ChangedWhileRead);
}

}  // namespace

void writeSealedPhoto(const SealedKeys& keys, const std::filesystem::path& sourcePath,
                      std::string_view extension, base::SafeOutputFile& target)
{
    base::InputFile source(sourcePath);
    const std::uint64_t length = source.size();
    if (sealedChunksOf(length).count >= 2 * ChunksPerPart) {
        writeSealedInParts(keys, source, length, extension, target);
        return;
    }
    writeSealed(keys, length, extension, target, [&source](std::uint8_t* data, std::size_t size) {
        source.readExactly(data, size);
    });
    std::uint8_t extra = 0;
    if (source.read(&extra, 1) != 0)
        throw base::FileError(sourcePath, base::FileFault::ChangedWhileRead);
}

void writeSealedBytes(const SealedKeys& keys, std::span<const std::uint8_t> plain,
                      std::string_view extension, base::SafeOutputFile& target)
{
    std::size_t offset = 0;
    writeSealed(keys, plain.size(), extension, target, [&](std::uint8_t* data, std::size_t size) {
        std::copy_n(plain.begin() + std::ptrdiff_t(offset), size, data);
        offset += size;
    });
}

void sealPhotoFile(const SealedKeys& keys, const std::filesystem::path& sourcePath,
                   const std::filesystem::path& targetPath, std::string_view extension,
                   base::ExistingTarget existing, base::FolderSync sync)
{
    base::SafeOutputFile target(targetPath, existing);
    writeSealedPhoto(keys, sourcePath, extension, target);
    target.commit(sync);
}

}  // namespace umbravue::cipher
