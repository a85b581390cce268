#include "cipher/SealedPlainPhoto.h"

#include "base/FileError.h"
#include "cipher/CipherFault.h"
#include "cipher/SealedPhotoFormat.h"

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

}  // namespace

bool writeSealedPlainPhoto(SealedPhotoReader& reader, base::SafeOutputFile& out)
{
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
    if (reader.result() != ReadResult::Ok) return reader.result();
    return forEachChunk(reader, [](const std::uint8_t*, std::size_t) {}) ? ReadResult::Ok
                                                                         : ReadResult::Damaged;
}

}  // namespace umbravue::cipher
