// Feeds arbitrary bytes to the sealed photo reader through a temporary file: the header
// rules, the key check, the chunk layout and the opening of every chunk. An input that
// starts like a sealed header is read a second time with its header checksum made to match,
// so that changes to a valid file (the golden files in tests/fixtures/cipher/sealed and
// sealed-v2, written under the code below, make a good seed corpus) reach the records behind
// the header: the extension record of version 1, the name record and padding of version 2.
#include "ScratchFile.h"
#include "base/FileError.h"
#include "cipher/SealedPhotoName.h"
#include "cipher/SealedPhotoReader.h"
#include "cipher/SealedPlainPhoto.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace umbravue::cipher;

SealedKeyRing& ring()
{
    static SealedKeyRing keys;
    static const bool coded = keys.setCode(u"Summer 2019");
    (void)coded;
    return keys;
}

std::uint32_t u32At(const std::uint8_t* at)
{
    return std::uint32_t(at[0]) | std::uint32_t(at[1]) << 8 | std::uint32_t(at[2]) << 16 |
           std::uint32_t(at[3]) << 24;
}

void readSealed(const std::uint8_t* data, std::size_t size)
{
    const std::string path = umbravue::fuzz::scratchFileHolding(data, size);
    if (path.empty()) return;

    SealedPhotoReader reader(ring(), path);
    if (reader.result() != ReadResult::Ok) {
        if (reader.size() != 0 || !reader.extension().empty() || !reader.photoName().empty())
            std::abort();
        return;
    }
    if (!isRecordableExtension(reader.extension())) std::abort();
    // Version 2 names one file in one folder; version 1 names none.
    if ((reader.version() == SealedVersion2) != isRecordablePhotoName(reader.photoName()))
        std::abort();
    if (sealedFileLength(reader.size(), reader.version()) != size) std::abort();
    std::vector<std::uint8_t> run(40000);
    std::uint64_t total = 0;
    try {
        while (const std::size_t n = reader.read(run)) total += n;
        if (total != reader.size()) std::abort();
        // The padding is never handed out; a whole-file check opens it too.
        const bool paddingOpens = reader.paddingOpens();
        if (checkSealedPhoto(ring(), path) != (paddingOpens ? ReadResult::Ok : ReadResult::Damaged))
            std::abort();
    } catch (const umbravue::base::FileError&) {
        // A chunk that does not open: nothing of it was handed out.
        if (total % SealedChunkLength != 0 || total >= reader.size()) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The ring keeps a key per salt it meets; start afresh now and then to bound its memory.
    static unsigned runs = 0;
    if (++runs % 4096 == 0) {
        ring().clear();
        ring().setCode(u"Summer 2019");
    }
    readSealed(data, size);

    if (size < SealedClearHeaderLength) return 0;
    SealedHeader header;
    header.version = data[8] == SealedVersion1 ? SealedVersion1 : SealedVersion2;
    header.params = {u32At(data + 9), u32At(data + 13)};
    // Large accepted parameters would spend the run in Argon2id.
    if (header.params.passes > 2 || header.params.memoryKiB > 64) return 0;
    std::memcpy(header.salt.data(), data + 17, header.salt.size());
    std::memcpy(header.fileNonce.data(), data + 33, header.fileNonce.size());
    std::memcpy(header.keyCheck.data(), data + 49, header.keyCheck.size());
    const ClearHeader fixed = encodeSealedHeader(header);
    std::vector<std::uint8_t> mended(data, data + size);
    std::memcpy(mended.data(), fixed.data(), fixed.size());
    readSealed(mended.data(), mended.size());
    return 0;
}
