#include "cipher/SealedPhotoFile.h"

#include "base/FileError.h"
#include "base/InputFile.h"
#include "base/Wipe.h"
#include "cipher/EncryptedPhotoFile.h"
#include "cipher/SealedPhotoName.h"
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

// The header, the label record and the chunks; `readPlain` fills each chunk's photo bytes in
// turn, and padding (version 2) follows the photo's last byte as zeros.
void writeSealed(const SealedKeys& keys, std::uint64_t photoLength, const PhotoLabel& label,
                 base::SafeOutputFile& target, const PlainBytesSource& readPlain)
{
    const base::SecretBytes record = labelRecordOf(label, photoLength);
    const std::uint64_t stored =
        label.version == SealedVersion1 ? photoLength : paddedPhotoLength(photoLength);
    const SealedChunks chunks = sealedChunksOf(stored);
    const SealedHeader fields = newHeader(keys, label.version);
    const ClearHeader header = encodeSealedHeader(fields);
    const FileNonce& fileNonce = fields.fileNonce;
    const auto key = keys.contentKey.bytes();
    target.write(header.data(), header.size());

    const SealedRecordKind recordKind =
        label.version == SealedVersion1 ? SealedRecordKind::Extension : SealedRecordKind::Name;
    std::vector<std::uint8_t> sealedRecord(record.size() + SealedTagLength);
    sealRecord(key, {header, fileNonce, recordKind, 0}, record, sealedRecord);
    target.write(sealedRecord.data(), sealedRecord.size());

    base::SecretBytes plain(SealedChunkLength);
    std::vector<std::uint8_t> sealed(SealedStoredChunkLength);
    for (std::uint64_t i = 0; i < chunks.count; ++i) {
        const bool last = i + 1 == chunks.count;
        const std::size_t length = last ? chunks.lastLength : SealedChunkLength;
        const std::uint64_t start = i * SealedChunkLength;
        const std::size_t photoPart = static_cast<std::size_t>(
            std::min<std::uint64_t>(length, photoLength > start ? photoLength - start : 0));
        readPlain(plain.data(), photoPart);
        std::fill(plain.begin() + std::ptrdiff_t(photoPart), plain.begin() + std::ptrdiff_t(length),
                  0);
        const SealedRecordKind kind = last ? SealedRecordKind::LastChunk : SealedRecordKind::Chunk;
        sealRecord(key, {header, fileNonce, kind, i + 1}, std::span(plain.data(), length),
                   std::span(sealed.data(), length + SealedTagLength));
        target.write(sealed.data(), length + SealedTagLength);
    }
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
    writeSealed(
        keys, source.size(), {SealedVersion2, photoName}, target,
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
