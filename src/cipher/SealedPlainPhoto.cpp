#include "cipher/SealedPlainPhoto.h"

#include "base/FileError.h"
#include "base/SpareCores.h"
#include "cipher/CipherFault.h"
#include "cipher/SealedPhotoFormat.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

namespace umbravue::cipher {

namespace {

bool isPhotoDamaged(const base::FileError& error)
{
    return error.code() == make_error_code(CipherFault::PhotoDamaged);
}

// Hands every plain chunk of the reader to `take`; false when one does not open.
template <typename Take> bool forEachChunk(SealedPhotoReader& reader, Take take)
{
    base::SecretBytes chunk(SealedChunkLength);
    reader.seek(0);
    try {
        while (const std::size_t n = reader.read(chunk)) take(chunk.data(), n);
        if (!reader.paddingOpens()) return false;
    } catch (const base::FileError& error) {
        if (isPhotoDamaged(error)) return false;
        throw;
    }
    return true;
}

// A large photo is opened in parts of this many chunks (2 MiB) on the spare cores, each part
// read and written at its own place; a photo of fewer than two parts chunk by chunk.
constexpr std::uint64_t ChunksPerPart = 32;

// Opens the photo in parts on the spare cores into `out`; false when a chunk does not open
// or its padding holds anything but zeros.
bool writeInParts(const SealedPhotoReader& reader, base::SafeOutputFile& out)
{
    const std::uint64_t count = reader.chunkCount();
    std::atomic<bool> damaged{false};
    base::forEachPartOnSpareCores((count + ChunksPerPart - 1) / ChunksPerPart, [&] {
        struct Buffers {
            std::vector<std::uint8_t> sealed =
                std::vector<std::uint8_t>(ChunksPerPart * SealedStoredChunkLength);
            base::SecretBytes plain = base::SecretBytes(ChunksPerPart * SealedChunkLength);
        };
        auto buffers = std::make_shared<Buffers>();
        return [&, buffers](std::uint64_t part) {
            if (damaged) return;
            const std::uint64_t first = part * ChunksPerPart;
            const auto inPart =
                static_cast<std::size_t>(std::min<std::uint64_t>(ChunksPerPart, count - first));
            if (!reader.openChunks(first, inPart, buffers->sealed, buffers->plain)) {
                damaged = true;
                return;
            }
            // The photo's bytes of the part; none of its padding (version 2).
            const std::uint64_t at = first * SealedChunkLength;
            if (at >= reader.size()) return;
            out.writeAt(buffers->plain.data(),
                        static_cast<std::size_t>(std::min<std::uint64_t>(inPart * SealedChunkLength,
                                                                         reader.size() - at)),
                        at);
        };
    });
    if (damaged) return false;
    out.writtenUpTo(reader.size());
    return true;
}

}  // namespace

bool writeSealedPlainPhoto(SealedPhotoReader& reader, base::SafeOutputFile& out)
{
    if (reader.chunkCount() >= 2 * ChunksPerPart) return writeInParts(reader, out);
    return forEachChunk(reader,
                        [&out](const std::uint8_t* data, std::size_t n) { out.write(data, n); });
}

std::optional<base::SecretBuffer> readSealedPlainPhoto(SealedPhotoReader& reader)
{
    if (reader.size() > base::SecretBuffer().max_size())
        throw base::FileError(reader.path(), CipherFault::PhotoTooLargeForMemory);
    base::SecretBuffer plain(static_cast<std::size_t>(reader.size()));  // all written next
    reader.seek(0);
    try {
        if (reader.read(plain) != plain.size() || !reader.paddingOpens()) return std::nullopt;
    } catch (const base::FileError& error) {
        if (isPhotoDamaged(error)) return std::nullopt;
        throw;
    }
    return plain;
}

ReadResult checkSealedPhoto(SealedKeyRing& ring, const std::filesystem::path& path)
{
    SealedPhotoReader reader(ring, path);
    // With any other result the size is 0, and a loop that finds nothing to read would return
    // true.
    if (reader.result() != ReadResult::Ok) return reader.result();
    return forEachChunk(reader, [](const std::uint8_t*, std::size_t) {}) ? ReadResult::Ok
                                                                         : ReadResult::Damaged;
}

}  // namespace umbravue::cipher
