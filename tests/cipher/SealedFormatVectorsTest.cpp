// The program's own steps of the sealed format, held to the test vectors of
// docs/sealed-format.md: the canonical code bytes, the derived key, the key check, the
// content key, the name key and the name on disk, and a whole file of each version written
// and read.
#include "CipherTestSupport.h"
#include "SealedFormatDocument.h"
#include "SealedTestSupport.h"
#include "cipher/CanonicalCode.h"
#include "cipher/SealedKeys.h"
#include "cipher/SealedPhotoName.h"
#include "cipher/SealedRecord.h"

#include <QString>

#include <gtest/gtest.h>

namespace umbravue::cipher {
namespace {

using testing::fromHex;
using testing::toHex;

// Runs each test vector through the program's own steps in order, from the code's canonical bytes
// to the derived key, the content key and the key check, and compares each result with the
// document's hex. For a vector that holds a whole file, fileOf or version2FileOf builds that file
// again from the derived keys and the recorded nonce, and it must match byte for byte. A
// SealedPhotoReader that is given only the code then opens the document's bytes, so writing and
// reading are checked apart from each other.
std::u16string codeOf(const testing::SealedVector& vector)
{
    const auto utf8 = fromHex(vector.at("code (UTF-8)"));
    return QString::fromUtf8(reinterpret_cast<const char*>(utf8.data()), qsizetype(utf8.size()))
        .toStdU16String();
}

SealedParams paramsOf(const testing::SealedVector& vector)
{
    return {std::uint32_t(std::stoul(vector.at("passes"))),
            std::uint32_t(std::stoul(vector.at("memory KiB")))};
}

// Decodes hex into an array of exactly N bytes. The length is checked before the copy, since
// longer input would write past the array and shorter input would leave zeros that look like data.
template <std::size_t N> std::array<std::uint8_t, N> fixed(const std::string& hex)
{
    const auto bytes = fromHex(hex);
    std::array<std::uint8_t, N> out{};
    if (bytes.size() != N) throw std::invalid_argument("wrong length: " + hex);
    std::copy(bytes.begin(), bytes.end(), out.begin());
    return out;
}

// The file of a vector as the program's writer lays it out, from the vector's salt and nonce.
std::vector<std::uint8_t> fileOf(const SealedKeys& keys, const testing::SealedVector& vector)
{
    // Salt, parameters and key check come from the keys, so the header agrees with the key that
    // seals the records; only the nonce is taken from the vector.
    const SealedHeader fields{SealedVersion1, keys.params, keys.salt,
                              fixed<16>(vector.at("file nonce")), keys.keyCheck};
    const ClearHeader header = encodeSealedHeader(fields);
    std::vector<std::uint8_t> file(header.begin(), header.end());
    const auto extension = fromHex(vector.at("extension"));
    // One length byte, then the extension, then zeros: ".jpg" gives 4, '.', 'j', 'p', 'g', 0, 0.
    // The reader refuses other bytes after the extension, so the array has to start zeroed.
    std::array<std::uint8_t, ExtensionRecordLength> record{};
    record[0] = std::uint8_t(extension.size());
    std::copy(extension.begin(), extension.end(), record.begin() + 1);
    const auto photo = fromHex(vector.at("photo"));
    std::vector<std::uint8_t> sealed(record.size() + SealedTagLength);
    sealRecord(keys.contentKey.bytes(), {header, fields.fileNonce, SealedRecordKind::Extension, 0},
               record, sealed);
    file.insert(file.end(), sealed.begin(), sealed.end());
    // The buffer is used again at its new size, photo plus tag. The whole photo goes out as record
    // 1, marked as the last chunk, so this layout only suits a vector whose photo fits in one
    // chunk.
    sealed.resize(photo.size() + SealedTagLength);
    sealRecord(keys.contentKey.bytes(), {header, fields.fileNonce, SealedRecordKind::LastChunk, 1},
               photo, sealed);
    file.insert(file.end(), sealed.begin(), sealed.end());
    return file;
}

// The file of a version 2 vector: the name record and the padded photo.
std::vector<std::uint8_t> version2FileOf(const SealedKeys& keys,
                                         const testing::SealedVector& vector)
{
    const SealedHeader fields{SealedVersion2, keys.params, keys.salt,
                              fixed<16>(vector.at("file nonce")), keys.keyCheck};
    const ClearHeader header = encodeSealedHeader(fields);
    std::vector<std::uint8_t> file(header.begin(), header.end());
    const auto name = fromHex(vector.at("photo name"));
    auto photo = fromHex(vector.at("photo"));
    std::vector<std::uint8_t> record(NameRecordLength);
    // The photo's true length, low byte first in eight bytes: 1,000 (0x3E8) becomes E8 03 and six
    // zeros. It must be taken before the photo is padded below, or the padding would count as
    // photo.
    for (std::size_t i = 0; i < 8; ++i) record[i] = std::uint8_t(photo.size() >> (8 * i));
    // The name's length has a single byte, so a name of more than 255 bytes would be cut to a
    // wrong length here.
    record[8] = std::uint8_t(name.size());
    std::copy(name.begin(), name.end(), record.begin() + 9);
    std::vector<std::uint8_t> sealed(record.size() + SealedTagLength);
    sealRecord(keys.contentKey.bytes(), {header, fields.fileNonce, SealedRecordKind::Name, 0},
               record, sealed);
    file.insert(file.end(), sealed.begin(), sealed.end());
    // Zeros fill the photo up to its padded length, and the buffer is sized only afterwards
    // because the padding is sealed along with the photo.
    photo.resize(paddedPhotoLength(photo.size()), 0);
    sealed.resize(photo.size() + SealedTagLength);
    sealRecord(keys.contentKey.bytes(), {header, fields.fileNonce, SealedRecordKind::LastChunk, 1},
               photo, sealed);
    file.insert(file.end(), sealed.begin(), sealed.end());
    return file;
}

TEST(SealedFormatVectors, TheProgramsStepsGiveTheDocumentsValues)
{
    const auto vectors = testing::sealedFormatVectors();
    ASSERT_EQ(vectors.size(), 5u);
    int files = 0;
    for (const auto& vector : vectors) {
        SCOPED_TRACE(vector.at("code (UTF-8)"));
        const std::u16string code = codeOf(vector);
        const auto canonical = canonicalCodeBytes(code);
        // The canonical form has this length for each code in the document, however short the code
        // is.
        ASSERT_EQ(canonical.size(), 15300u);
        EXPECT_EQ(testing::sha256Hex(canonical), vector.at("canonical SHA-256"));
        if (vector.contains("canonical first")) {
            EXPECT_EQ(toHex(canonical.data(), 16), vector.at("canonical first"));
        }

        const SealedParams params = paramsOf(vector);
        const auto salt = fixed<16>(vector.at("salt"));
        LockedKey<SealedKeyLength> derived;
        deriveMasterKey(canonical, salt, params, derived.bytes());
        EXPECT_EQ(toHex(derived.bytes().data(), 32), vector.at("derived key"));
        // The keys are made straight from the derived key without a ring, and they carry the salt
        // and parameters that the file builders put into the header.
        const auto keys = sealedKeysFromMaster(derived.bytes(), salt, params);
        EXPECT_EQ(toHex(keys->contentKey.bytes().data(), 32), vector.at("content key"));
        if (vector.contains("key check")) {
            EXPECT_EQ(toHex(keys->keyCheck.data(), 16), vector.at("key check"));
        }
        // A vector without a file ends here, after its key steps.
        if (!vector.contains("file")) continue;

        ++files;
        // A vector that names no version is taken as version 1.
        const bool version2 = vector.contains("version") && vector.at("version") == "2";
        const auto file = fromHex(vector.at("file"));
        const auto written = version2 ? version2FileOf(*keys, vector) : fileOf(*keys, vector);
        EXPECT_EQ(toHex(written.data(), written.size()), vector.at("file"));
        testing::TempFolder dir;
        // The document's bytes are stored, not those just written, so an error shared by writer
        // and reader cannot hide itself.
        testing::writeFile(dir / "vector.zelt", file);
        testing::CountingRing reading{code};
        SealedPhotoReader reader(reading.ring, dir / "vector.zelt");
        ASSERT_EQ(reader.result(), ReadResult::Ok);
        if (version2) {
            EXPECT_EQ(toHex(keys->nameKey.bytes().data(), 32), vector.at("name key"));
            const auto name = fromHex(vector.at("photo name"));
            const std::string photoName(name.begin(), name.end());
            EXPECT_EQ(reader.photoName(), photoName);
            const std::string fileName = hiddenFileName(*keys, photoName);
            EXPECT_EQ(
                toHex(reinterpret_cast<const std::uint8_t*>(fileName.data()), fileName.size()),
                vector.at("file name (ASCII)"));
        } else {
            const auto extension = fromHex(vector.at("extension"));
            EXPECT_EQ(reader.extension(), std::string(extension.begin(), extension.end()));
        }
        // In version 2 this also shows that the reader stops at the recorded length and hands out
        // no padding.
        EXPECT_EQ(testing::readRest(reader), fromHex(vector.at("photo")));
    }
    // Without this count, vectors that lost their file entry would all leave by the continue above
    // and the test would still pass.
    EXPECT_EQ(files, 2);
}

}  // namespace
}  // namespace umbravue::cipher
