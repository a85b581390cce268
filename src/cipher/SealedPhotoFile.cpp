#include "cipher/SealedPhotoFile.h"

#include "base/FileError.h"
#include "base/InputFile.h"
#include "base/Wipe.h"
#include "cipher/EncryptedPhotoFile.h"
#include "cipher/SealedRecord.h"
#include "cipher/Sodium.h"

#include <algorithm>
#include <functional>
#include <sodium.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace umbravue::cipher {

namespace {

// The chunks read, sealed and written at a time (512 KiB of a photo).
constexpr std::uint64_t ChunksPerRun = 8;

// A fresh file nonce for every file: the session's key seals many files.
SealedHeader newHeader(const SealedKeys& keys)
{
    SealedHeader header{keys.params, keys.salt, {}, keys.keyCheck};
    ensureSodium();
    randombytes_buf(header.fileNonce.data(), header.fileNonce.size());
    return header;
}

// The header, the extension record and the chunks; `readPlain` fills the plain bytes of a run
// of chunks in turn.
void writeSealed(const SealedKeys& keys, std::uint64_t photoLength, std::string_view extension,
                 base::SafeOutputFile& target,
                 const std::function<void(std::uint8_t*, std::size_t)>& readPlain)
{
    if (!isRecordableExtension(extension))
        throw std::invalid_argument("extension cannot be recorded: " + std::string(extension));
    const SealedChunks chunks = sealedChunksOf(photoLength);
    const SealedHeader fields = newHeader(keys);
    const ClearHeader header = encodeSealedHeader(fields);
    const FileNonce& fileNonce = fields.fileNonce;
    const auto key = keys.contentKey.bytes();
    target.write(header.data(), header.size());

    std::array<std::uint8_t, ExtensionRecordLength> record{};  // unused bytes stay zero
    record[0] = static_cast<std::uint8_t>(extension.size());
    std::copy(extension.begin(), extension.end(), record.begin() + 1);
    std::array<std::uint8_t, ExtensionRecordLength + SealedTagLength> sealedRecord{};
    sealRecord(key, {header, fileNonce, SealedRecordKind::Extension, 0}, record, sealedRecord);
    target.write(sealedRecord.data(), sealedRecord.size());

    // A run of chunks at a time: one read and one write for many chunks, no more memory than
    // the photo needs.
    const auto runChunks = static_cast<std::size_t>(std::min(chunks.count, ChunksPerRun));
    base::SecretBytes plain(runChunks * SealedChunkLength);
    std::vector<std::uint8_t> sealed(runChunks * SealedStoredChunkLength);
    for (std::uint64_t first = 0; first < chunks.count; first += runChunks) {
        const auto inRun =
            static_cast<std::size_t>(std::min<std::uint64_t>(runChunks, chunks.count - first));
        const bool endsPhoto = first + inRun == chunks.count;
        const std::size_t plainLength =
            (inRun - 1) * SealedChunkLength + (endsPhoto ? chunks.lastLength : SealedChunkLength);
        readPlain(plain.data(), plainLength);
        for (std::size_t k = 0; k < inRun; ++k) {
            const std::uint64_t i = first + k;
            const bool last = i + 1 == chunks.count;
            const std::size_t length = last ? chunks.lastLength : SealedChunkLength;
            const SealedRecordKind kind =
                last ? SealedRecordKind::LastChunk : SealedRecordKind::Chunk;
            sealRecord(
                key, {header, fileNonce, kind, i + 1},
                std::span(plain.data() + k * SealedChunkLength, length),
                std::span(sealed.data() + k * SealedStoredChunkLength, length + SealedTagLength));
        }
        target.write(sealed.data(), plainLength + inRun * SealedTagLength);
    }
}

}  // namespace

void writeSealedPhoto(const SealedKeys& keys, const std::filesystem::path& sourcePath,
                      std::string_view extension, base::SafeOutputFile& target)
{
    base::InputFile source(sourcePath);
    writeSealed(
        keys, source.size(), extension, target,
        [&source](std::uint8_t* data, std::size_t size) { source.readExactly(data, size); });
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
