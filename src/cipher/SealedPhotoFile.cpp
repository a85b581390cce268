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

// A fresh file nonce for every file: the session's key seals many files.
SealedHeader newHeader(const SealedKeys& keys)
{
    SealedHeader header{keys.params, keys.salt, {}, keys.keyCheck};
    ensureSodium();
    randombytes_buf(header.fileNonce.data(), header.fileNonce.size());
    return header;
}

// The header, the extension record and the chunks; `readPlain` fills each chunk's plain
// bytes in turn.
void writeSealed(const SealedKeys& keys, std::uint64_t photoLength, std::string_view extension,
                 base::SafeOutputFile& target, const PlainBytesSource& readPlain)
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

    base::SecretBytes plain(SealedChunkLength);
    std::vector<std::uint8_t> sealed(SealedStoredChunkLength);
    for (std::uint64_t i = 0; i < chunks.count; ++i) {
        const bool last = i + 1 == chunks.count;
        const std::size_t length = last ? chunks.lastLength : SealedChunkLength;
        readPlain(plain.data(), length);
        const SealedRecordKind kind = last ? SealedRecordKind::LastChunk : SealedRecordKind::Chunk;
        sealRecord(key, {header, fileNonce, kind, i + 1}, std::span(plain.data(), length),
                   std::span(sealed.data(), length + SealedTagLength));
        target.write(sealed.data(), length + SealedTagLength);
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

void writeSealedStream(const SealedKeys& keys, std::uint64_t length, std::string_view extension,
                       base::SafeOutputFile& target, const PlainBytesSource& readPlain)
{
    writeSealed(keys, length, extension, target, readPlain);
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
