// Encrypted photos and key tables of earlier builds, kept in tests/fixtures/cipher: every
// build must read what earlier builds wrote. Set UMBRAVUE_WRITE_GOLDEN=1 once to create a
// missing fixture; an existing one is never rewritten.
#include "CipherTestSupport.h"
#include "SealedTestSupport.h"
#include "base/SafeOutputFile.h"
#include "cipher/EncryptedPhotoFile.h"
#include "cipher/PhotoFormat.h"
#include "cipher/SealedKeyNeed.h"
#include "cipher/SealedPhotoFile.h"
#include "cipher/SealedPhotoName.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace umbravue::cipher {
namespace {

const std::filesystem::path goldenDir = std::filesystem::path(UMBRAVUE_FIXTURES_DIR) / "cipher";

// Tests only for the variable's presence, so even UMBRAVUE_WRITE_GOLDEN=0 permits writing. The
// callers also check that the fixture is absent before they write.
bool mayWriteGolden()
{
    return std::getenv("UMBRAVUE_WRITE_GOLDEN") != nullptr;
}

// Builds a long code by formula. The alphabet has 66 letters, so i = 0, 1, 2, 3 pick indexes 0, 8,
// 18 and 30, and the picks repeat after 66 steps. The recorded key line depends on this exact
// text, so changing the alphabet or the formula breaks the comparison with the fixture.
std::u16string cyrillicCode8000()
{
    const std::u16string alphabet =
        u"абвгдеёжзийклмнопрстуфхцчшщъыьэюяАБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ";
    std::u16string code;
    for (std::size_t i = 0; code.size() < 8000; ++i)
        code.push_back(alphabet[(i * i + 7 * i) % alphabet.size()]);
    return code;
}

struct GoldenCode {
    const char* name;
    std::u16string code;
};

std::vector<GoldenCode> goldenCodes()
{
    // The order is part of the fixture: the test pairs these codes with the lines of
    // key-tables.txt one after another. The astral code has characters outside the basic plane,
    // which take two UTF-16 units each.
    return {{"latin", u"Summer 2019"},
            {"cyrillic8000", cyrillicCode8000()},
            {"astral", u"\U0001F512 ключ \U0001D11E\U00020000 x"}};
}

std::string hex(std::span<const std::uint8_t> bytes)
{
    std::string text;
    // Two hex digits and the terminating null that snprintf writes.
    char piece[3];
    for (const auto b : bytes) {
        std::snprintf(piece, sizeof piece, "%02x", b);
        text += piece;
    }
    return text;
}

// One fixture line: the code's name, the SHA-256 of its key digits and its check block in hex.
// Writing and checking both go through this function, so a change of layout here invalidates the
// stored lines.
std::string keyLine(const GoldenCode& golden)
{
    const KeyTables keys = testing::keysFor(golden.code);
    return std::string(golden.name) + " " + testing::sha256Hex(keys.keyDigits) + " " +
           hex(keys.checkBlock);
}

TEST(GoldenFiles, KeyTablesOfFixedCodesNeverChange)
{
    const auto path = goldenDir / "key-tables.txt";
    if (!std::filesystem::exists(path) && mayWriteGolden()) {
        std::ofstream out(path);
        for (const auto& golden : goldenCodes()) out << keyLine(golden) << "\n";
    }
    // The writing stream above was closed at the end of its block, so a fixture made in this run
    // is complete on disk before it is read back.
    std::ifstream in(path);
    ASSERT_TRUE(in) << "missing " << path;
    std::string line;
    std::size_t count = 0;
    for (const auto& golden : goldenCodes()) {
        ASSERT_TRUE(std::getline(in, line));
        EXPECT_EQ(line, keyLine(golden));
        ++count;
    }
    // Guards the list itself: adding or dropping a code without updating the fixture and this
    // number fails the test.
    EXPECT_EQ(count, 3u);
}

TEST(GoldenFiles, EncryptedPhotosOfEarlierBuildsReadBackByteForByte)
{
    const KeyTables keys = testing::keysFor(u"Summer 2019");
    const std::size_t lengths[] = {0, 50, 12289, 100003};
    for (const std::size_t length : lengths) {
        SCOPED_TRACE(length);
        const auto path = goldenDir / ("photo-" + std::to_string(length) + ".zelt");
        // The fixture stores no plain copy. The expected photo is generated again from its length
        // and the number 2019, so both must stay what they were when the file was written.
        const auto plain = testing::photoBytes(length, 2019);
        if (!std::filesystem::exists(path) && mayWriteGolden()) {
            testing::TempFolder temp;
            testing::writeFile(temp / "photo.JPG", plain);
            encryptPhotoFile(keys, temp / "photo.JPG", path, ".jpg");
        }
        const EncryptedPhoto read = readEncryptedPhoto(keys, path);
        ASSERT_EQ(read.result, ReadResult::Ok) << path;
        // Comparing with both end iterators also checks the lengths, so a truncated photo does not
        // pass as a matching prefix.
        EXPECT_TRUE(std::equal(read.bytes.begin(), read.bytes.end(), plain.begin(), plain.end()));
        EXPECT_EQ(readPhotoHeader(path), ".jpg");
        EXPECT_EQ(photoFormatOf(testing::readFile(path)), PhotoFormat::Zelt);

        // Writing the same photo today gives the same file.
        testing::TempFolder temp;
        // This step needs output that depends on nothing but keys, photo and extension. The source
        // is named photo.jpg here and photo.JPG in the writing branch, which must make no
        // difference. The sealed formats below carry a nonce in each file, so their tests read
        // back without comparing a new file.
        testing::writeFile(temp / "photo.jpg", plain);
        encryptPhotoFile(keys, temp / "photo.jpg", temp / "photo.zelt", ".jpg");
        EXPECT_EQ(testing::readFile(temp / "photo.zelt"), testing::readFile(path));
    }
}

// Written once by one session under a known code, with small derivation parameters (they are
// stored in each file like any others).
TEST(GoldenFiles, SealedPhotosOfEarlierBuildsReadBackByteForByte)
{
    struct Golden {
        const char* name;
        std::size_t length;
        const char* extension;
    } goldens[] = {{"empty", 0, ""}, {"photo-300", 300, ".png"}, {"photo-65537", 65537, ".jpg"}};
    const auto dir = goldenDir / "sealed";
    testing::CountingRing code{u"Summer 2019"};
    // A separate ring, so that deriving keys for the wrong code does not add to the count kept by
    // the first one.
    testing::CountingRing other{u"Winter 2019"};
    for (const Golden& golden : goldens) {
        SCOPED_TRACE(golden.name);
        const auto path = dir / (std::string(golden.name) + ".zelt");
        const auto plain = testing::photoBytes(golden.length, 2026);
        if (!std::filesystem::exists(path) && mayWriteGolden()) {
            std::filesystem::create_directories(dir);
            base::SafeOutputFile out(path, base::ExistingTarget::Refuse);
            // The keys are requested inside the loop, for each missing file. For the final count
            // of one derivation to hold, the ring must reuse the keys it already has, and the
            // three fixtures must share one salt and one set of parameters.
            writeVersion1SealedBytes(*code.ring.writingKeys(testing::SmallParams), plain,
                                     golden.extension, out);
            // Committed after the writer has returned, so an exception while sealing leaves the
            // file uncommitted.
            out.commit();
        }
        ASSERT_TRUE(std::filesystem::exists(path)) << "missing " << path;
        EXPECT_EQ(photoFormatOf(testing::readFile(path)), PhotoFormat::Sealed);
        SealedPhotoReader reader(code.ring, path);
        ASSERT_EQ(reader.result(), ReadResult::Ok);
        EXPECT_EQ(reader.extension(), golden.extension);
        EXPECT_EQ(testing::readRest(reader), plain);
        // A wrong code must be reported as such, not as a damaged file.
        EXPECT_EQ(SealedPhotoReader(other.ring, path).result(), ReadResult::WrongCode);
    }
    EXPECT_EQ(code.derivations, 1);  // one session wrote them all
}

// Version 2, written once by one session: the photo names sealed inside, the files under
// their hidden names, which must stay what every later build computes (or a later run over
// the same folder would write every photo again beside its earlier file).
TEST(GoldenFiles, Version2SealedPhotosOfEarlierBuildsReadBackUnderTheirHiddenNames)
{
    // The file names come from a hash keyed by the writing session's keys, so these literals
    // belong to this one set of fixtures. A set written under another salt would need its own
    // names here.
    struct Golden {
        const char* photoName;
        std::size_t length;
        const char* fileName;
    } goldens[] = {
        {"пустой.png", 0, "naa3h5ijh2ho2zpsgp6kvcborqpwymci.zelt"},
        {"Пляж 2019 «Оля».jpg", 300, "bkmtj66r6g5r7pnkxkss2cod5b4otpz5.zelt"},
        {"IMG_0001.JPG", 65537, "ivhso62ni444zg3ovrlo7t4ldem37upa.zelt"},
    };
    const auto dir = goldenDir / "sealed-v2";
    testing::CountingRing code{u"Summer 2019"};
    testing::CountingRing other{u"Winter 2019"};
    // The folder as a whole decides, not the single file: the three photos are written together
    // under one set of keys.
    if (!std::filesystem::exists(dir) && mayWriteGolden()) {
        std::filesystem::create_directories(dir);
        const auto keys = code.ring.writingKeys(testing::SmallParams);
        for (const Golden& golden : goldens) {
            base::SafeOutputFile out(dir / hiddenFileName(*keys, golden.photoName),
                                     base::ExistingTarget::Refuse);
            writeSealedBytes(*keys, testing::photoBytes(golden.length, 2027), golden.photoName,
                             out);
            out.commit();
        }
    }
    for (const Golden& golden : goldens) {
        SCOPED_TRACE(golden.photoName);
        const auto path = dir / golden.fileName;
        ASSERT_TRUE(std::filesystem::exists(path)) << "missing " << path;
        SealedPhotoReader reader(code.ring, path);
        ASSERT_EQ(reader.result(), ReadResult::Ok);
        EXPECT_EQ(reader.version(), SealedVersion2);
        EXPECT_EQ(reader.photoName(), golden.photoName);
        EXPECT_EQ(testing::readRest(reader), testing::photoBytes(golden.length, 2027));
        // The length is that of the padded photo. For 300 bytes the padding gives 304, and with
        // 361 bytes before the chunks and one 16-byte tag the file has 681 bytes.
        EXPECT_EQ(std::filesystem::file_size(path), sealedFileLength(golden.length, 2));
        const auto header = sealedHeaderOfFile(path);
        ASSERT_TRUE(header.has_value());
        // The keys are requested again from the salt and parameters in the file's own header, as a
        // later session would have to do. The ring already holds them after the reader above, so
        // the derivation count stays at one.
        EXPECT_EQ(
            hiddenFileName(*code.ring.keysFor(header->salt, header->params), golden.photoName),
            golden.fileName);
        EXPECT_EQ(SealedPhotoReader(other.ring, path).result(), ReadResult::WrongCode);
    }
    EXPECT_EQ(code.derivations, 1);
}

// Checks the digest helper that the key table fixture relies on, against published SHA-256
// results.
TEST(GoldenFiles, Sha256MatchesKnownDigests)
{
    const std::string abc = "abc";
    EXPECT_EQ(testing::sha256Hex({reinterpret_cast<const std::uint8_t*>(abc.data()), abc.size()}),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(testing::sha256Hex({}),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    // A million bytes are exactly 15,625 blocks of 64, so this input runs through many blocks and
    // leaves the padding a block of its own.
    const std::vector<std::uint8_t> million(1000000, 'a');
    EXPECT_EQ(testing::sha256Hex(million),
              "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

}  // namespace
}  // namespace umbravue::cipher
