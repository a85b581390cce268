// Version 2 of the sealed format: the photo's name and length sealed in a record of their
// own, the file named by a keyed hash of the name, the photo padded to a size class. The
// layout is checked with libsodium's own calls, the names and sizes through the writers a
// user runs (the batch) and every reader that hands out a photo.
#include "SealedTestSupport.h"
#include "base/FileError.h"
#include "base/SafeOutputFile.h"
#include "cipher/BatchEncryption.h"
#include "cipher/CanonicalCode.h"
#include "cipher/CipherFault.h"
#include "cipher/SealedPhotoFile.h"
#include "cipher/SealedPhotoName.h"
#include "cipher/SealedPlainPhoto.h"
#include "cipher/SealedRecord.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <optional>
#include <set>
#include <sodium.h>

namespace umbravue::cipher {
namespace {

namespace fs = std::filesystem;
using testing::CountingRing;
using testing::photoBytes;
using testing::readFile;
using testing::readRest;
using testing::sealNamedBytes;
using testing::SmallParams;
using testing::TempFolder;
using testing::writeFile;

constexpr std::size_t Chunk = 65536;
constexpr std::size_t Stored = Chunk + 16;
constexpr std::size_t Head = 361;  // clear header and name record

std::vector<std::uint8_t> slice(const std::vector<std::uint8_t>& bytes, std::size_t from,
                                std::size_t n)
{
    return {bytes.begin() + std::ptrdiff_t(from), bytes.begin() + std::ptrdiff_t(from + n)};
}

// Base32 (RFC 4648, lower case, no padding) one bit at a time.
std::string base32Model(const std::uint8_t* bytes, std::size_t size)
{
    std::string bits;
    for (std::size_t i = 0; i < size; ++i)
        for (int b = 7; b >= 0; --b) bits.push_back(((bytes[i] >> b) & 1) != 0 ? '1' : '0');
    std::string text;
    for (std::size_t at = 0; at + 5 <= bits.size(); at += 5)
        text.push_back(
            "abcdefghijklmnopqrstuvwxyz234567"[std::stoi(bits.substr(at, 5), nullptr, 2)]);
    return text;
}

// The size class by its definition: L with its lowest E - S bits rounded up, E the binary
// exponent of L and S one more than that of E; worked out with floating point.
std::uint64_t paddedModel(std::uint64_t length)
{
    if (length < 2) return length;
    const auto e = static_cast<int>(std::floor(std::log2(static_cast<double>(length))));
    const auto s = static_cast<int>(std::floor(std::log2(static_cast<double>(e)))) + 1;
    const std::uint64_t step = std::uint64_t{1} << std::max(0, e - s);
    return (length + step - 1) / step * step;
}

class SealedVersion2Test : public ::testing::Test {
protected:
    TempFolder dir;
    CountingRing code{u"мой код"};
    std::shared_ptr<const SealedKeys> keys = code.ring.writingKeys(SmallParams);
};

// The bytes follow SealedPhotoFormat.h, checked with libsodium: the name key and the file
// name, the name record (kind 3), and chunks of the padded photo with zeros after it.
TEST_F(SealedVersion2Test, TheFileFollowsTheDescribedLayout)
{
    const std::string name = "Пляж 2019.JPG";
    const auto plain = photoBytes(Chunk + 500, 4);  // padded to 67,584: 2,048 bytes a step
    const fs::path path = sealNamedBytes(*keys, dir, name, plain);
    const auto file = readFile(path);
    ASSERT_EQ(file.size(), Head + 67584 + 2 * 16);
    EXPECT_EQ(file[8], 2);

    const auto codeBytes = canonicalCodeBytes(u"мой код");
    std::uint8_t master[32];
    ASSERT_EQ(crypto_pwhash(master, sizeof master, reinterpret_cast<const char*>(codeBytes.data()),
                            codeBytes.size(), &file[17], 1, 8 * 1024, crypto_pwhash_ALG_ARGON2ID13),
              0);
    std::uint8_t key[32], nameKey[32], hash[20];
    crypto_kdf_derive_from_key(key, sizeof key, 1, "UVsealed", master);
    crypto_kdf_derive_from_key(nameKey, sizeof nameKey, 2, "UVsealed", master);
    crypto_generichash(hash, sizeof hash, reinterpret_cast<const std::uint8_t*>(name.data()),
                       name.size(), nameKey, sizeof nameKey);
    EXPECT_EQ(path.filename().string(), base32Model(hash, sizeof hash) + ".zelt");

    const auto open = [&](std::size_t at, std::size_t length, std::uint64_t number,
                          std::uint8_t kind) {
        return testing::openWithSodium(file, key, at, length, number, kind);
    };
    std::vector<std::uint8_t> record(264, 0);
    const std::uint64_t length = plain.size();
    for (int i = 0; i < 8; ++i) record[std::size_t(i)] = std::uint8_t(length >> (8 * i));
    record[8] = std::uint8_t(name.size());
    std::copy(name.begin(), name.end(), record.begin() + 9);
    EXPECT_EQ(open(81, 280, 0, 3), record);
    EXPECT_EQ(open(81, 280, 0, 0), std::nullopt);  // not as an extension record
    EXPECT_EQ(open(Head, Stored, 1, 1), slice(plain, 0, Chunk));
    std::vector<std::uint8_t> last = slice(plain, Chunk, 500);
    last.resize(2048, 0);
    EXPECT_EQ(open(Head + Stored, 2048 + 16, 2, 2), last);
}

// Every name a user's folder may hold goes in and comes out byte for byte, through the batch
// a user runs; the names on disk tell nothing of it and all have one length.
TEST_F(SealedVersion2Test, EveryNameRoundTripsAndTheNamesOnDiskShowNothing)
{
    const std::string cyrillic = "Отпуск у моря.jpg";
    std::string longest(251, 'a');  // 255 bytes with ".jpg"
    longest += ".jpg";
    std::string longestCyrillic;  // 127 two-byte letters and one more byte
    while (longestCyrillic.size() < 254) longestCyrillic += "ж";
    longestCyrillic += "x";
    const std::vector<std::string> names = {
        cyrillic,
        "with spaces  and end .png",
        "\"quoted\" 'single' «ёлочки».gif",
        longest,
        longestCyrillic,
        "IMG_0001.JPG",
        "img_0001.jpg",
        "Img_0001.Jpg",
        "no extension",
        ".hidden.jpg",
        "tab\tand\nbreak.png",
        "\xff\xfe not UTF-8.bmp",
    };
    ASSERT_EQ(longest.size(), 255u);
    ASSERT_EQ(longestCyrillic.size(), 255u);

    const fs::path source = dir / "source";
    fs::create_directories(source);
    fs::create_directories(dir / "out");
    BatchRequest request{{}, false, dir / "out" / "x"};
    for (const std::string& name : names) {
        writeFile(source / name, photoBytes(100 + name.size(), std::uint32_t(name.size())));
        request.chosen.push_back(source / name);
    }
    const BatchReport report = encryptBatch(*keys, request, {});
    ASSERT_EQ(report.outcome, BatchOutcome::Finished);
    ASSERT_EQ(report.written.size(), names.size());
    ASSERT_TRUE(report.passedOver.empty());

    const KeyTables tables = testing::keysFor(u"мой код");
    std::set<std::string> onDisk, folded;
    for (std::size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i]);
        const fs::path& file = report.written[i];
        const std::string fileName = file.filename().string();
        EXPECT_EQ(fileName, hiddenFileName(*keys, names[i]));
        EXPECT_EQ(fileName.size(), HiddenFileNameLength);
        EXPECT_EQ(fileName.find(names[i].substr(0, 3)), std::string::npos);
        onDisk.insert(fileName);
        std::string lower = fileName;
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return char(std::tolower(c)); });
        folded.insert(lower);

        SealedPhotoReader reader(code.ring, file);
        ASSERT_EQ(reader.result(), ReadResult::Ok);
        EXPECT_EQ(reader.photoName(), names[i]);
        EXPECT_EQ(readRest(reader), readFile(source / names[i]));
        const PhotoNameAndLength shown = photoNameAndLength(tables, code.ring, file);
        EXPECT_EQ(shown.result, ReadResult::Ok);
        EXPECT_EQ(shown.name, names[i]);
        EXPECT_TRUE(shown.nameSealed);
        EXPECT_EQ(shown.length, fs::file_size(source / names[i]));
    }
    // Names that differ only in case stay apart, also where case is not told apart.
    EXPECT_EQ(onDisk.size(), names.size());
    EXPECT_EQ(folded.size(), names.size());

    // A second run writes nothing: every target is found by its hidden name.
    const BatchReport again = encryptBatch(*keys, request, {});
    EXPECT_TRUE(again.written.empty());
    EXPECT_EQ(again.passedOver.size(), names.size());
}

// Two photos of one name from two folders: into one folder the second is passed over, as a
// target that exists; into folders of their own both go, and each reads back its own photo.
TEST_F(SealedVersion2Test, PhotosOfOneNameFromTwoFoldersAreToldApartByTheirTargetFolder)
{
    for (const char* folder : {"a", "b"}) {
        fs::create_directories(dir / folder);
        fs::create_directories(dir / "own" / folder);
        fs::create_directories(dir / "one");
        writeFile(dir / folder / "IMG_0001.jpg", photoBytes(700, std::uint32_t(folder[0])));
    }
    const BatchRequest intoOne{
        {dir / "a" / "IMG_0001.jpg", dir / "b" / "IMG_0001.jpg"}, false, dir / "one" / "x"};
    const BatchReport one = encryptBatch(*keys, intoOne, {});
    ASSERT_EQ(one.written.size(), 1u);
    ASSERT_EQ(one.passedOver.size(), 1u);
    EXPECT_EQ(one.passedOver[0].source, dir / "b" / "IMG_0001.jpg");
    EXPECT_EQ(one.passedOver[0].reason, PassOverReason::TargetExists);

    CountingRing other{u"мой код"};  // another session: the folders get salts of their own
    for (const char* folder : {"a", "b"}) {
        SCOPED_TRACE(folder);
        const auto folderKeys = (folder[0] == 'a' ? code : other).ring.writingKeys(SmallParams);
        const BatchRequest request{
            {dir / folder / "IMG_0001.jpg"}, false, dir / "own" / folder / "x", false};
        const BatchReport report = encryptBatch(*folderKeys, request, {});
        ASSERT_EQ(report.written.size(), 1u);
        SealedPhotoReader reader(code.ring, report.written[0]);
        ASSERT_EQ(reader.result(), ReadResult::Ok);
        EXPECT_EQ(reader.photoName(), "IMG_0001.jpg");
        EXPECT_EQ(readRest(reader), readFile(dir / folder / "IMG_0001.jpg"));
    }
}

TEST_F(SealedVersion2Test, NamesThatCannotBeOneFileAreRefusedByWriterAndReader)
{
    const std::string tooLong(256, 'a');
    for (const std::string& name : {std::string(), std::string("."), std::string(".."),
                                    std::string("a/b.jpg"), std::string("a\0b", 3), tooLong}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(isRecordablePhotoName(name));
        EXPECT_THROW(hiddenFileName(*keys, name), std::invalid_argument);
        EXPECT_THROW(sealNamedBytes(*keys, dir, name, photoBytes(10)), std::invalid_argument);
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 0);
}

// Lengths around the edges of the size classes: the file has the length of the class, the
// class is at most 11.7 % above the photo, and no reader ever hands out, writes or counts a
// byte of the padding.
TEST_F(SealedVersion2Test, ThePaddingOfEverySizeClassIsNeverReturnedWrittenOrCounted)
{
    struct Case {
        std::uint64_t length;
        std::uint64_t padded;  // worked out by hand
    } cases[] = {
        {0, 0},           {1, 1},
        {2, 2},           {8, 8},
        {9, 10},          {10, 10},
        {11, 12},         {15, 16},
        {16, 16},         {17, 18},
        {129, 144},       {255, 256},
        {256, 256},       {257, 272},
        {300, 304},       {65535, 65536},
        {65536, 65536},   {65537, 67584},
        {67584, 67584},   {67585, 69632},
        {131071, 131072}, {1000000, 1015808},
    };
    const KeyTables tables = testing::keysFor(u"мой код");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        EXPECT_EQ(paddedPhotoLength(c.length), c.padded);
        EXPECT_EQ(paddedModel(c.length), c.padded);
        const auto plain = photoBytes(c.length, 3);
        const fs::path path = sealNamedBytes(*keys, dir, "p" + std::to_string(c.length), plain);
        const std::uint64_t chunks = c.padded == 0 ? 1 : (c.padded + Chunk - 1) / Chunk;
        EXPECT_EQ(fs::file_size(path), Head + c.padded + 16 * chunks);
        EXPECT_EQ(sealedFileLength(c.length, SealedVersion2), fs::file_size(path));

        SealedPhotoReader reader(code.ring, path);
        ASSERT_EQ(reader.result(), ReadResult::Ok);
        EXPECT_EQ(reader.size(), c.length);
        EXPECT_EQ(readRest(reader, 5000), plain);
        reader.seek(c.padded + 10);  // past the photo: clamped to its end, not the padding's
        EXPECT_EQ(reader.position(), c.length);
        const auto whole = readSealedPlainPhoto(reader);
        ASSERT_TRUE(whole.has_value());
        EXPECT_TRUE(std::equal(whole->begin(), whole->end(), plain.begin(), plain.end()));
        {
            base::SafeOutputFile out(dir / "out.plain", base::ExistingTarget::Replace);
            EXPECT_TRUE(writeSealedPlainPhoto(reader, out));
            out.commit();
        }
        EXPECT_EQ(readFile(dir / "out.plain"), plain);
        EXPECT_EQ(checkSealedPhoto(code.ring, path), ReadResult::Ok);
        EXPECT_EQ(photoNameAndLength(tables, code.ring, path).length, c.length);
    }
    // Photos of one class give files of one size, whatever their own lengths.
    for (const auto& [a, b] : {std::pair{65537, 67584}, std::pair{255, 256}, std::pair{9, 10}})
        EXPECT_EQ(fs::file_size(dir / hiddenFileName(*keys, "p" + std::to_string(a))),
                  fs::file_size(dir / hiddenFileName(*keys, "p" + std::to_string(b))));
    // Over every length up to 70,000: the model's classes, no more than 11.7 % of padding,
    // and classes that are few (a length tells little).
    std::set<std::uint64_t> classes;
    for (std::uint64_t length = 1; length <= 70000; ++length) {
        const std::uint64_t padded = paddedPhotoLength(length);
        ASSERT_EQ(padded, paddedModel(length)) << length;
        ASSERT_LE(double(padded - length), 0.117 * double(length)) << length;
        if (length >= 32768) classes.insert(padded);
    }
    // 32,768 to 65,536 in steps of 2,048, then 67,584, 69,632 and 71,680.
    EXPECT_EQ(classes.size(), 17u + 3u);
}

// The length in the name record is bound to the file's length, and the padding must be
// zeros: record 0 and the last chunk sealed anew with the file's own key.
TEST_F(SealedVersion2Test, ANameRecordOrPaddingNoWriterMakesIsDamaged)
{
    const auto plain = photoBytes(300, 2);  // padded to 304
    const auto file = readFile(sealNamedBytes(*keys, dir, "p.jpg", plain));
    ClearHeader header{};
    std::copy_n(file.begin(), header.size(), header.begin());
    FileNonce nonce{};
    std::copy_n(file.begin() + 33, nonce.size(), nonce.begin());
    auto recordOf = [](std::uint64_t length, const std::string& name) {
        std::vector<std::uint8_t> record(264, 0);
        for (int i = 0; i < 8; ++i) record[std::size_t(i)] = std::uint8_t(length >> (8 * i));
        record[8] = std::uint8_t(name.size());
        std::copy(name.begin(), name.end(), record.begin() + 9);
        return record;
    };
    auto withZeroFieldByte = recordOf(300, "p.jpg");
    withZeroFieldByte[9 + 200] = 'x';
    const struct {
        const char* what;
        std::vector<std::uint8_t> record;
        ReadResult expected;
    } cases[] = {
        {"as written", recordOf(300, "p.jpg"), ReadResult::Ok},
        {"a byte past the name", withZeroFieldByte, ReadResult::Damaged},
        {"no name", recordOf(300, ""), ReadResult::Damaged},
        {"a name with a folder", recordOf(300, "../p.jpg"), ReadResult::Damaged},
        {"the name ..", recordOf(300, ".."), ReadResult::Damaged},
        {"the name .", recordOf(300, "."), ReadResult::Damaged},
        {"an absolute path", recordOf(300, "/tmp/p.jpg"), ReadResult::Damaged},
        {"a name with a zero byte", recordOf(300, std::string("p\0.jpg", 6)), ReadResult::Damaged},
        {"a name ending in a slash", recordOf(300, "p/"), ReadResult::Damaged},
        // What a Linux file system holds is recorded as it was, in bytes.
        {"a name of 255 bytes", recordOf(300, std::string(251, 'n') + ".jpg"), ReadResult::Ok},
        {"a name not in UTF-8", recordOf(300, "\xff\xfe\x01.jpg"), ReadResult::Ok},
        {"a length of another class", recordOf(305, "p.jpg"), ReadResult::Damaged},
        {"a length of another class below", recordOf(288, "p.jpg"), ReadResult::Damaged},
        // Within the class, a shorter length leaves photo bytes where zeros must be.
        {"a shorter length in the class", recordOf(299, "p.jpg"), ReadResult::Damaged},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto changed = file;
        sealRecord(keys->contentKey.bytes(), {header, nonce, SealedRecordKind::Name, 0}, c.record,
                   std::span(changed).subspan(81, 280));
        writeFile(dir / "changed.zelt", changed);
        SealedPhotoReader reader(code.ring, dir / "changed.zelt");
        EXPECT_EQ(reader.result(), c.expected);
        if (c.expected == ReadResult::Ok) {
            EXPECT_EQ(readRest(reader), plain);
        } else {
            EXPECT_EQ(reader.size(), 0u);
            EXPECT_EQ(reader.photoName(), "");
        }
    }
    // The last chunk with a byte of its padding not zero.
    std::vector<std::uint8_t> padded = plain;
    padded.resize(304, 0);
    padded[302] = 1;
    auto changed = file;
    sealRecord(keys->contentKey.bytes(), {header, nonce, SealedRecordKind::LastChunk, 1}, padded,
               std::span(changed).subspan(Head, 304 + 16));
    writeFile(dir / "changed.zelt", changed);
    EXPECT_EQ(SealedPhotoReader(code.ring, dir / "changed.zelt").result(), ReadResult::Damaged);
}

// A length near 2^64 whose size class, rounded up, wraps around to that of an empty photo:
// a file of one empty chunk must not say it holds 16 EiB (a reader that believes it loops
// for ever on a chunk that holds nothing, or asks for all of memory).
TEST_F(SealedVersion2Test, ALengthBeyondTheChunksIsDamagedEvenWhereItsClassWrapsAround)
{
    const auto file = readFile(sealNamedBytes(*keys, dir, "empty.jpg", {}));
    ASSERT_EQ(file.size(), Head + 16);
    ClearHeader header{};
    std::copy_n(file.begin(), header.size(), header.begin());
    FileNonce nonce{};
    std::copy_n(file.begin() + 33, nonce.size(), nonce.begin());
    const KeyTables tables = testing::keysFor(u"мой код");
    for (const std::uint64_t length :
         {~std::uint64_t{0}, ~std::uint64_t{0} - (std::uint64_t{1} << 57) + 2}) {
        SCOPED_TRACE(length);
        std::vector<std::uint8_t> record(264, 0);
        for (int i = 0; i < 8; ++i) record[std::size_t(i)] = std::uint8_t(length >> (8 * i));
        record[8] = 9;
        std::copy_n("empty.jpg", 9, record.begin() + 9);
        auto changed = file;
        sealRecord(keys->contentKey.bytes(), {header, nonce, SealedRecordKind::Name, 0}, record,
                   std::span(changed).subspan(81, 280));
        writeFile(dir / "changed.zelt", changed);
        const SealedPhotoReader reader(code.ring, dir / "changed.zelt");
        ASSERT_EQ(reader.result(), ReadResult::Damaged);
        EXPECT_EQ(reader.size(), 0u);
        EXPECT_EQ(photoNameAndLength(tables, code.ring, dir / "changed.zelt").result,
                  ReadResult::Damaged);
        EXPECT_EQ(checkSealedPhoto(code.ring, dir / "changed.zelt"), ReadResult::Damaged);
    }
}

// A photo of 8 MiB and a byte has padding in chunks of its own (256 KiB a step), which no
// read of the photo reaches: the readers that take a file whole open them too.
TEST_F(SealedVersion2Test, ChunksOfPaddingAloneAreCheckedByEveryWholeFileReader)
{
    const std::size_t length = (std::size_t{8} << 20) + 1;
    const auto plain = photoBytes(length, 8);
    const fs::path path = sealNamedBytes(*keys, dir, "big.jpg", plain);
    ASSERT_EQ(paddedPhotoLength(length), (std::uint64_t{8} << 20) + (256u << 10));
    auto changed = readFile(path);
    changed.at(Head + 130 * Stored + 100) ^= 0x04;  // chunk 130: padding, not the last
    writeFile(dir / "changed.zelt", changed);

    SealedPhotoReader reader(code.ring, dir / "changed.zelt");
    ASSERT_EQ(reader.result(), ReadResult::Ok);
    EXPECT_EQ(readRest(reader, 1 << 20), plain);  // every photo byte opens
    EXPECT_FALSE(reader.paddingOpens());
    EXPECT_FALSE(readSealedPlainPhoto(reader).has_value());
    {
        base::SafeOutputFile out(dir / "out.plain", base::ExistingTarget::Refuse);
        EXPECT_FALSE(writeSealedPlainPhoto(reader, out));
    }
    EXPECT_EQ(checkSealedPhoto(code.ring, dir / "changed.zelt"), ReadResult::Damaged);
    EXPECT_EQ(checkSealedPhoto(code.ring, path), ReadResult::Ok);
}

// The name and length the windows show, for each kind of file.
TEST_F(SealedVersion2Test, TheShownNameAndLengthOfEveryKindOfFile)
{
    const KeyTables tables = testing::keysFor(u"мой код");
    const auto plain = photoBytes(1000, 1);
    writeFile(dir / "IMG 1.JPG", plain);
    encryptPhotoFile(tables, dir / "IMG 1.JPG", dir / "older.zelt", ".jpg");
    const fs::path version1 = testing::sealBytes(*keys, dir, "first", plain, ".png");
    const fs::path version2 = sealNamedBytes(*keys, dir, "Закат.heic", plain);
    auto cut = readFile(version2);
    cut.resize(cut.size() - 1);
    writeFile(dir / "cut.zelt", cut);
    CountingRing otherCode{u"другой код"};
    const fs::path foreign =
        sealNamedBytes(*otherCode.ring.writingKeys(SmallParams), dir, "чужое.jpg", plain);
    const struct {
        fs::path path;
        ReadResult result;
        std::string name;
        bool sealed;
    } cases[] = {
        {dir / "older.zelt", ReadResult::Ok, "older.jpg", false},
        {version1, ReadResult::Ok, "first.png", false},
        {version2, ReadResult::Ok, "Закат.heic", true},
        {dir / "cut.zelt", ReadResult::Damaged, "", false},
        {foreign, ReadResult::WrongCode, "", false},
        {dir / "none.zelt", ReadResult::Missing, "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.filename().string());
        const PhotoNameAndLength shown = photoNameAndLength(tables, code.ring, c.path);
        EXPECT_EQ(shown.result, c.result);
        EXPECT_EQ(shown.name, c.name);
        EXPECT_EQ(shown.nameSealed, c.sealed);
        EXPECT_EQ(shown.length, c.result == ReadResult::Ok ? plain.size() : 0u);
    }
    EXPECT_EQ(extensionOfPhotoName("Закат.HEIC"), ".heic");
    EXPECT_EQ(extensionOfPhotoName("archive.tar.gz"), ".gz");
    EXPECT_EQ(extensionOfPhotoName(".hidden"), "");
    EXPECT_EQ(extensionOfPhotoName("photo.jpeg12"), "");
    EXPECT_EQ(extensionOfPhotoName("noextension"), "");
}

}  // namespace
}  // namespace umbravue::cipher
