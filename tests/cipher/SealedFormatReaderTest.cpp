// A reader of sealed photo files written from docs/sealed-format.md alone, on libsodium,
// with none of the program's cipher code: it opens the golden files and the document's own
// test vectors, of both versions. Where it and the program disagree, the document is not
// complete.
#include "CipherTestSupport.h"
#include "SealedFormatDocument.h"
#include "SealedTestSupport.h"
#include "base/UsableCores.h"
#include "cipher/BatchEncryption.h"

#include <QString>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>
#include <sodium.h>

namespace umbravue::testing {
namespace {

// What precedes the first chunk. Version 1 has an 81-byte header and a 23-byte extension record (1
// length byte, 6 bytes of text, 16 of tag), giving 104. Version 2 has the same header and a
// 280-byte name record (8 + 1 + 255 + 16), giving 361. A full chunk is stored as 65,536 bytes and
// its tag.
constexpr std::size_t Head = 104;
constexpr std::size_t Head2 = 361;
constexpr std::size_t Stored = 65536 + 16;

// Spreads a code of varying length over a fixed 15,300 bytes, the input of the key derivation. The
// limit of 13,000 units applies before spaces, line breaks and nulls are dropped, so dropped units
// count towards it. At least one unit must remain, because their number is the divisor below.
std::vector<std::uint8_t> canonicalBytes(std::u16string_view text, const std::vector<int>& table)
{
    std::u16string counted;
    for (const char16_t unit : text.substr(0, std::min<std::size_t>(text.size(), 13000)))
        if (unit != 0x20 && unit != 0x0D && unit != 0x0A && unit != 0) counted.push_back(unit);
    std::vector<std::uint8_t> bytes;
    for (std::size_t b = 0; b < 70; ++b) {
        for (std::size_t i = 0; i < 113; ++i) {
            // Table entries count from 1, hence the subtraction, and a short code wraps around.
            // "Summer 2019" keeps 10 units, so in the first block an entry of 12 picks (12 - 1) %
            // 10 = 1, the letter u.
            const char16_t unit = counted[(113 * b + std::size_t(table[i]) - 1) % counted.size()];
            bytes.push_back(std::uint8_t(unit & 0xFF));
            bytes.push_back(std::uint8_t(unit >> 8));
        }
    }
    // 70 blocks of 113 two-byte units make 15,820 bytes; the last 520 are cut off.
    bytes.resize(15300);
    return bytes;
}

// The derived key encrypts nothing itself. It yields the check value stored in the header, the key
// that seals the records and the key that hides file names.
struct Keys {
    std::uint8_t derived[32];
    std::uint8_t check[16];
    std::uint8_t content[32];
    std::uint8_t name[32];
};

// The salt must point to 16 bytes. The passes go to libsodium as its operations limit, and the
// memory is converted from KiB because its memory limit is in bytes.
Keys keysOf(const std::vector<std::uint8_t>& canonical, const std::uint8_t* salt,
            std::uint32_t passes, std::uint32_t memoryKiB)
{
    Keys keys{};
    EXPECT_EQ(crypto_pwhash(keys.derived, 32, reinterpret_cast<const char*>(canonical.data()),
                            canonical.size(), salt, passes, std::size_t{memoryKiB} * 1024,
                            crypto_pwhash_ALG_ARGON2ID13),
              0);
    // A keyed hash of a fixed text. Comparing it with the header reveals a wrong code before a
    // record is opened.
    const std::string text = "umbravue sealed key check";
    crypto_generichash(keys.check, 16, reinterpret_cast<const std::uint8_t*>(text.data()),
                       text.size(), keys.derived, 32);
    // Subkeys 1 and 2 under the same context, which libsodium requires to be exactly 8 bytes long.
    // Swapping the numbers would exchange the content key and the name key.
    crypto_kdf_derive_from_key(keys.content, 32, 1, "UVsealed", keys.derived);
    crypto_kdf_derive_from_key(keys.name, 32, 2, "UVsealed", keys.derived);
    return keys;
}

std::uint32_t u32(const std::vector<std::uint8_t>& f, std::size_t at)
{
    // Little-endian: the bytes 00 00 04 00 give 262,144. The casts come before the shifts because
    // a byte is promoted to a signed int, where a high byte of 128 or more would not fit after
    // shifting by 24.
    return f[at] | std::uint32_t(f[at + 1]) << 8 | std::uint32_t(f[at + 2]) << 16 |
           std::uint32_t(f[at + 3]) << 24;
}

// Opens record `number` of `kind` at `at` (its sealed bytes and tag); nullopt if it fails.
std::optional<std::vector<std::uint8_t>> openRecord(const std::vector<std::uint8_t>& f,
                                                    const Keys& keys, std::size_t at,
                                                    std::size_t length, std::uint64_t number,
                                                    std::uint8_t kind)
{
    std::uint8_t nonce[24];
    // The file's 16 nonce bytes followed by the record's number, low byte first, so that records
    // of one file differ in their nonce.
    std::copy_n(&f[33], 16, nonce);
    for (int i = 0; i < 8; ++i) nonce[16 + i] = std::uint8_t(number >> (8 * i));
    // The whole header and the record's kind are authenticated with the record. Kind 0 is the
    // extension, 3 the name, 1 an inner chunk and 2 the last one, so a record does not open in
    // another role or under a changed header.
    std::vector<std::uint8_t> data(f.begin(), f.begin() + 81);
    data.push_back(kind);
    // The length includes the tag, so callers must pass at least 16 or this subtraction wraps
    // around.
    std::vector<std::uint8_t> plain(length - 16);
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(plain.data(), nullptr, nullptr, &f[at], length,
                                                   data.data(), data.size(), nonce,
                                                   keys.content) != 0)
        return std::nullopt;
    return plain;
}

struct Photo {
    std::string extension;  // version 1
    std::string name;       // version 2
    std::string fileName;   // version 2: the name on disk
    std::vector<std::uint8_t> bytes;
};

int floorLog2(std::uint64_t value)
{
    int bits = -1;
    for (; value != 0; value >>= 1) ++bits;
    return bits;
}

// Rounds a length up so that the stored size tells less about the photo. For 300, e is 8 and k is
// 8 - 4 = 4, so the step is 16 and the result 304. For 65,537, k is 11, the step 2,048 and the
// result 67,584. Lengths below 8 give no positive k and stay as they are.
std::uint64_t padded(std::uint64_t length)
{
    if (length < 2) return length;
    const int e = floorLog2(length);
    const int k = e - (floorLog2(std::uint64_t(e)) + 1);
    if (k <= 0) return length;
    const std::uint64_t step = std::uint64_t{1} << k;
    return (length + step - 1) / step * step;
}

// The same name under the same keys gives the same file name. The 20 hash bytes are 160 bits,
// which make exactly 32 letters of 5 bits, so no base32 padding is needed.
std::string fileNameOf(const Keys& keys, const std::string& name)
{
    std::uint8_t hash[20];
    crypto_generichash(hash, 20, reinterpret_cast<const std::uint8_t*>(name.data()), name.size(),
                       keys.name, 32);
    const char* const letters = "abcdefghijklmnopqrstuvwxyz234567";
    std::string text;
    for (std::size_t bit = 0; bit < 160; bit += 5) {
        // Bits are taken from the high end of each byte. A first byte of 0x68 starts with 01101,
        // which is 13 and gives the letter n.
        unsigned value = 0;
        for (std::size_t b = bit; b < bit + 5; ++b)
            value = value << 1 | ((hash[b / 8] >> (7 - b % 8)) & 1u);
        text.push_back(letters[value]);
    }
    return text + ".zelt";
}

// Version 2's name record: the name and length, or nullopt.
std::optional<std::pair<std::string, std::uint64_t>>
openNameRecord(const std::vector<std::uint8_t>& f, const Keys& keys)
{
    // Record number 0 of kind 3. Its 264 opened bytes are the photo's length in 8 bytes, the
    // name's length in one, then 255 bytes for the name and its zero filling.
    const auto record = openRecord(f, keys, 81, 280, 0, 3);
    if (!record) return std::nullopt;
    std::uint64_t length = 0;
    for (int i = 7; i >= 0; --i) length = length << 8 | (*record)[std::size_t(i)];
    const std::size_t n = (*record)[8];
    // The name's length is a single byte, so at most 255, and 9 + 255 = 264 still ends inside the
    // record.
    const std::string name(record->begin() + 9, record->begin() + 9 + std::ptrdiff_t(n));
    // Refuses names that could not stand as one plain file name in a folder, and a filling that is
    // not zero.
    if (n == 0 || name == "." || name == ".." || name.find('/') != std::string::npos ||
        name.find('\0') != std::string::npos ||
        std::any_of(record->begin() + 9 + std::ptrdiff_t(n), record->end(),
                    [](std::uint8_t b) { return b != 0; }))
        return std::nullopt;
    return std::pair{name, length};
}

// The file of a photo as the document's steps seal it, under the header, the nonce and the
// label record at the start of `f`: its chunks hold `stored`, the photo (and in version 2 the
// zeros of its padding).
std::vector<std::uint8_t> resealed(const std::vector<std::uint8_t>& f, const Keys& keys,
                                   const std::vector<std::uint8_t>& stored)
{
    // The label record is copied as it stands, so the result checks the chunks alone; callers
    // learn about the label by opening it.
    const std::size_t head = f[8] == 1 ? Head : Head2;
    std::vector<std::uint8_t> file(f.begin(), f.begin() + std::ptrdiff_t(std::min(f.size(), head)));
    // An empty photo still gets one chunk, consisting of a tag alone. 65,536 bytes fill one chunk,
    // 65,537 need two.
    const std::size_t chunks = std::max<std::size_t>(1, (stored.size() + 65535) / 65536);
    for (std::size_t i = 0; i < chunks; ++i) {
        const std::size_t from = i * 65536;
        const std::size_t length = std::min<std::size_t>(65536, stored.size() - from);
        std::uint8_t nonce[24];
        std::copy_n(&f[33], 16, nonce);
        // Chunks are numbered from 1 because the label record has used number 0 under the same key
        // and nonce prefix.
        for (int b = 0; b < 8; ++b) nonce[16 + b] = std::uint8_t((i + 1) >> (8 * b));
        std::vector<std::uint8_t> data(f.begin(), f.begin() + 81);
        // Just the final chunk is marked 2, which lets a reader notice that chunks were cut off
        // the end.
        data.push_back(i + 1 == chunks ? 2 : 1);
        std::vector<std::uint8_t> sealed(length + 16);
        crypto_aead_xchacha20poly1305_ietf_encrypt(sealed.data(), nullptr, stored.data() + from,
                                                   length, data.data(), data.size(), nullptr, nonce,
                                                   keys.content);
        file.insert(file.end(), sealed.begin(), sealed.end());
    }
    return file;
}

// The document's reading steps; nullopt for a damaged file or another code.
std::optional<Photo> openSealed(const std::vector<std::uint8_t>& f, std::u16string_view code,
                                const std::vector<int>& table)
{
    const std::uint8_t magic[] = {0x89, 0x55, 0x56, 0x53, 0x45, 0x41, 0x4C, 0x1A};
    if (f.size() < 81 || !std::equal(magic, magic + 8, f.begin()) || (f[8] != 1 && f[8] != 2))
        return std::nullopt;
    const std::size_t head = f[8] == 1 ? Head : Head2;
    // Even an empty photo has the tag of one chunk after the head.
    if (f.size() < head + 16) return std::nullopt;
    // The sum covers the first 65 bytes and needs no key, so a damaged header is refused before
    // the costly derivation. The limits on passes and memory, 1 GiB at most, are also checked
    // before the derivation spends either.
    std::uint8_t sum[16];
    crypto_generichash(sum, 16, f.data(), 65, nullptr, 0);
    const std::uint32_t passes = u32(f, 9);
    const std::uint32_t memory = u32(f, 13);
    if (!std::equal(sum, sum + 16, &f[65]) || passes < 1 || passes > 10 || memory < 8 ||
        memory > 1048576)
        return std::nullopt;
    const Keys keys = keysOf(canonicalBytes(code, table), &f[17], passes, memory);
    // A wrong code ends here; the records after it are opened with keys that match the header.
    if (!std::equal(keys.check, keys.check + 16, &f[49])) return std::nullopt;
    Photo photo;
    std::uint64_t length = 0;
    if (head == Head) {
        const auto record = openRecord(f, keys, 81, 23, 0, 0);
        // One byte holds the extension's length and six its text, so a length above 6 would run
        // past the record.
        if (!record || (*record)[0] > 6) return std::nullopt;
        const std::size_t n = (*record)[0];
        if (std::any_of(record->begin() + 1 + std::ptrdiff_t(n), record->end(),
                        [](std::uint8_t b) { return b != 0; }))
            return std::nullopt;
        photo.extension = std::string(record->begin() + 1, record->begin() + 1 + std::ptrdiff_t(n));
    } else {
        const auto named = openNameRecord(f, keys);
        if (!named) return std::nullopt;
        photo.name = named->first;
        photo.fileName = fileNameOf(keys, photo.name);
        length = named->second;
    }
    // The chunk that reaches the end of the file is opened as the last one. If a file is cut at a
    // chunk boundary, an inner chunk takes that place and fails, since it was sealed as kind 1.
    // With 67,584 stored bytes in version 2, the chunks start at 361 and 65,913, and the file ends
    // at 67,977.
    for (std::uint64_t i = 0, at = head; at < f.size(); ++i, at += Stored) {
        // This length is the stored chunk's and hides the outer one, which holds the photo's
        // length from the name record and is needed after the loop.
        const std::size_t length = std::min<std::size_t>(Stored, f.size() - at);
        const bool last = at + length == f.size();
        // A bare tag is accepted as the first chunk, for an empty photo. After other chunks it
        // would be a second way to write the same photo.
        if (length < 16 || (length == 16 && i > 0)) return std::nullopt;
        const auto chunk = openRecord(f, keys, at, length, i + 1, last ? 2 : 1);
        if (!chunk) return std::nullopt;
        photo.bytes.insert(photo.bytes.end(), chunk->begin(), chunk->end());
    }
    if (head == Head) return photo;
    // Version 2: the chunks hold the padded photo, the padding zeros.
    if (photo.bytes.size() != padded(length) ||
        std::any_of(photo.bytes.begin() + std::ptrdiff_t(length), photo.bytes.end(),
                    [](std::uint8_t b) { return b != 0; }))
        return std::nullopt;
    // Dropped after the check that it is zero: a photo of 300 bytes loses 4 bytes here.
    photo.bytes.resize(length);
    return photo;
}

TEST(SealedFormatDocument, AReaderMadeFromItOpensTheGoldenFilesAndTheVectors)
{
    // sodium_init returns 1 when the library is already initialised, so only a negative result is
    // a failure.
    ASSERT_EQ(sodium_init() < 0, false);
    const std::vector<int> table = sealedFormatReorderTable();
    // canonicalBytes reads 113 entries without checking the table's size, so a table that was not
    // found must stop the test here.
    ASSERT_EQ(table.size(), 113u);
    const struct {
        const char* name;
        std::size_t length;
        const char* extension;
    } goldens[] = {{"empty", 0, ""}, {"photo-300", 300, ".png"}, {"photo-65537", 65537, ".jpg"}};
    const auto dir = std::filesystem::path(UMBRAVUE_FIXTURES_DIR) / "cipher" / "sealed";
    for (const auto& golden : goldens) {
        SCOPED_TRACE(golden.name);
        const auto file = readFile(dir / (std::string(golden.name) + ".zelt"));
        const auto photo = openSealed(file, u"Summer 2019", table);
        ASSERT_TRUE(photo.has_value());
        EXPECT_EQ(photo->extension, golden.extension);
        EXPECT_EQ(photo->bytes, photoBytes(golden.length, 2026));
        EXPECT_FALSE(openSealed(file, u"Winter 2019", table).has_value());
        auto changed = file;
        // The last byte belongs to the final chunk's tag, even in the file of the empty photo, so
        // this flip must make authentication fail.
        changed.back() ^= 1;
        EXPECT_FALSE(openSealed(changed, u"Summer 2019", table).has_value());
    }

    const struct {
        const char* name;
        std::size_t length;
    } goldens2[] = {{"пустой.png", 0}, {"Пляж 2019 «Оля».jpg", 300}, {"IMG_0001.JPG", 65537}};
    std::set<std::string> named;
    // The files are found by listing the folder, and the name sealed inside tells which photo each
    // one is. The set of names then shows that all three turned up.
    for (const auto& entry : std::filesystem::directory_iterator(dir.parent_path() / "sealed-v2")) {
        SCOPED_TRACE(entry.path().filename().string());
        const auto file = readFile(entry.path());
        const auto photo = openSealed(file, u"Summer 2019", table);
        ASSERT_TRUE(photo.has_value());
        EXPECT_EQ(photo->fileName, entry.path().filename().string());
        const auto golden = std::find_if(std::begin(goldens2), std::end(goldens2),
                                         [&](const auto& g) { return g.name == photo->name; });
        ASSERT_NE(golden, std::end(goldens2));
        named.insert(photo->name);
        EXPECT_EQ(photo->bytes, photoBytes(golden->length, 2027));
        EXPECT_FALSE(openSealed(file, u"Winter 2019", table).has_value());
    }
    EXPECT_EQ(named.size(), 3u);

    for (const auto& vector : sealedFormatVectors()) {
        SCOPED_TRACE(vector.at("code (UTF-8)"));
        const auto utf8 = fromHex(vector.at("code (UTF-8)"));
        // The document gives codes in UTF-8, while the canonical form is built from UTF-16 units.
        const std::u16string code =
            QString::fromUtf8(reinterpret_cast<const char*>(utf8.data()), qsizetype(utf8.size()))
                .toStdU16String();
        const auto canonical = canonicalBytes(code, table);
        std::uint8_t digest[32];
        crypto_hash_sha256(digest, canonical.data(), canonical.size());
        EXPECT_EQ(toHex(digest, 32), vector.at("canonical SHA-256"));
        // The temporary salt vector lives until the call has returned, so its pointer stays valid
        // for the derivation.
        const Keys keys = keysOf(canonical, fromHex(vector.at("salt")).data(),
                                 std::uint32_t(std::stoul(vector.at("passes"))),
                                 std::uint32_t(std::stoul(vector.at("memory KiB"))));
        EXPECT_EQ(toHex(keys.derived, 32), vector.at("derived key"));
        EXPECT_EQ(toHex(keys.content, 32), vector.at("content key"));
        // A vector without a file checks the derivation alone.
        if (!vector.contains("file")) continue;
        const auto photo = openSealed(fromHex(vector.at("file")), code, table);
        ASSERT_TRUE(photo.has_value());
        // The presence of a photo name marks a version 2 vector; the others carry an extension.
        if (vector.contains("photo name")) {
            const auto name = fromHex(vector.at("photo name"));
            EXPECT_EQ(photo->name, std::string(name.begin(), name.end()));
            const auto fileName = fromHex(vector.at("file name (ASCII)"));
            EXPECT_EQ(photo->fileName, std::string(fileName.begin(), fileName.end()));
            EXPECT_EQ(toHex(keys.name, 32), vector.at("name key"));
        } else {
            const auto extension = fromHex(vector.at("extension"));
            EXPECT_EQ(photo->extension, std::string(extension.begin(), extension.end()));
        }
        EXPECT_EQ(photo->bytes, fromHex(vector.at("photo")));
    }
}

// The program's batches seal photos on every usable core, several chunks at a time, a large
// photo in parts on the cores left spare: each file holds exactly the chunks the document's
// steps give for the nonce it chose, on one core and on several, for photos of one chunk, of a
// whole number of them, of several runs and of several parts.
TEST(SealedFormatDocument, TheProgramsBatchesSealEveryChunkAsItSaysOnAnyCoreCount)
{
    ASSERT_EQ(sodium_init() < 0, false);
    const std::vector<int> table = sealedFormatReorderTable();
    const std::u16string code = u"Лето 2019";
    CountingRing writing(code);
    const auto sealedKeys = writing.ring.writingKeys(SmallParams);
    // Photos of 64 chunks and more are sealed in parts of 32, each at its own place.
    const std::size_t lengths[] = {0,         300,       65'536,    524'288, 524'289,
                                   1'114'117, 4'194'304, 6'300'001, 70'000};
    // The stored bytes must not depend on how the work is divided, so the same photos are sealed
    // on one core and on four.
    for (const int cores : {1, 4}) {
        SCOPED_TRACE(std::to_string(cores) + " cores");
        const base::seams::UsableCoresAre usable(cores);
        const TempFolder dir;
        std::vector<std::filesystem::path> chosen;
        for (std::size_t i = 0; i < std::size(lengths); ++i) {
            chosen.push_back(dir / ("p" + std::to_string(i) + ".jpg"));
            // The index also varies the contents, so photos that changed places in the output
            // would not compare equal.
            writeFile(chosen.back(), photoBytes(lengths[i], std::uint32_t(i)));
        }
        const auto report = cipher::encryptBatch(*sealedKeys, {chosen, false, dir / "x"}, {});
        ASSERT_EQ(report.written.size(), std::size(lengths));
        for (std::size_t i = 0; i < std::size(lengths); ++i) {
            SCOPED_TRACE(lengths[i]);
            const auto f = readFile(report.written[i]);
            ASSERT_GE(f.size(), Head2);
            // Keys are derived afresh from the salt and cost in the file, not taken from the ring
            // that wrote it.
            const Keys keys = keysOf(canonicalBytes(code, table), &f[17], u32(f, 9), u32(f, 13));
            const auto plain = photoBytes(lengths[i], std::uint32_t(i));
            std::vector<std::uint8_t> stored = plain;
            // Version 2 seals the padding too: 524,289 bytes grow to 540,672, which is eight full
            // chunks and a ninth of 16,384 bytes.
            stored.resize(padded(plain.size()), 0);
            // The nonce is taken from the file itself, which makes an exact comparison possible
            // although the program chose it. The name record, copied unchecked here, is tested by
            // opening the file next.
            EXPECT_EQ(resealed(f, keys, stored) == f, true);
            const auto photo = openSealed(f, code, table);
            ASSERT_TRUE(photo.has_value());
            EXPECT_EQ(photo->bytes == plain, true);
            // The files come in list order: the i-th holds the i-th photo, under its name.
            EXPECT_EQ(photo->name, chosen[i].filename().string());
            EXPECT_EQ(report.written[i].filename().string(), photo->fileName);
        }
    }
}

}  // namespace
}  // namespace umbravue::testing
