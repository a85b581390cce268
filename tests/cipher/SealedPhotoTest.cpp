/*
 * Seals photos of made-up bytes into a temporary folder and checks what SealedPhotoReader makes of
 * them, both as written and after changes. The fixture's ring supplies the keys for sealing, and
 * the same ring, or one with another code, then opens the file. One test follows the layout with
 * libsodium calls alone, so writer and reader cannot agree on a shared mistake. The others cover
 * lengths and positions, equal and different codes, changed files, parameters out of range,
 * telling the formats apart and refused extensions. Most keys use SmallParams to keep derivations
 * cheap; a single test pays for the default ones.
 */
#include "SealedTampers.h"
#include "SealedTestSupport.h"
#include "base/FileError.h"
#include "cipher/CanonicalCode.h"
#include "cipher/CipherFault.h"
#include "cipher/EncryptedPhotoFile.h"
#include "cipher/PhotoFormat.h"
#include "cipher/SealedPhotoFile.h"
#include "cipher/SealedRecord.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <optional>
#include <sodium.h>

namespace umbravue::cipher {
namespace {

using testing::CountingRing;
using testing::photoBytes;
using testing::readFile;
using testing::readRest;
using testing::sealBytes;
using testing::sealNamedBytes;
using testing::SmallParams;
using testing::TempFolder;
using testing::writeFile;

constexpr std::size_t Chunk = 65536;
constexpr std::size_t Stored = Chunk + 16;  // a full chunk and its tag
// 81 bytes of clear header, then the 7-byte extension record with its 16-byte tag: 81 + 23 = 104.
// It holds for version 1 files only, as version 2 has a name record in that place.
constexpr std::size_t Head = 104;           // clear header and extension record

// Up to n bytes from a position, with both ends held to the size, so a range past the end comes
// back short or empty just as a read there does. A position of 2^64 - 1 on an empty vector gives 0
// for both ends and so an empty result.
std::vector<std::uint8_t> slice(const std::vector<std::uint8_t>& bytes, std::uint64_t from,
                                std::size_t n)
{
    const auto begin = std::min<std::uint64_t>(from, bytes.size());
    const auto end = std::min<std::uint64_t>(from + n, bytes.size());
    return {bytes.begin() + std::ptrdiff_t(begin), bytes.begin() + std::ptrdiff_t(end)};
}

class SealedPhotoTest : public ::testing::Test {
protected:
    TempFolder dir;
    CountingRing code{u"мой код"};
    // Initialised from the ring, so it has to stay declared after code. Each test gets a fixture
    // of its own, and with it a fresh folder, ring and writing salt.
    std::shared_ptr<const SealedKeys> keys = code.ring.writingKeys(SmallParams);
};

// Lengths around the chunk size; every read, whatever its size and place, gives the
// source's bytes, and the file has exactly the length of the layout.
TEST_F(SealedPhotoTest, ReadsBackEveryLengthInOrderAndAtAnyPosition)
{
    // Nothing, one byte, exactly one chunk, one byte more, and three chunks with a short fourth.
    for (const std::size_t length : {0u, 1u, 65536u, 65537u, 3u * 65536u + 123u}) {
        SCOPED_TRACE(length);
        const auto plain = photoBytes(length, 11);
        const auto path = sealBytes(*keys, dir, "p" + std::to_string(length), plain, ".png");
        // An empty photo still has one chunk, which is only a tag, so its file is 104 + 16 = 120
        // bytes. 65,536 bytes take one chunk and 65,537 take two, for 104 + 65,537 + 32 = 65,673
        // bytes.
        const std::size_t chunks = length == 0 ? 1 : (length + Chunk - 1) / Chunk;
        EXPECT_EQ(std::filesystem::file_size(path), Head + length + 16 * chunks);

        // Steps of 7 and 100,000 run across chunk borders, while 4,096 and 65,536 meet them
        // exactly.
        for (const std::size_t step : {7u, 4096u, 65536u, 100000u}) {
            SealedPhotoReader reader(code.ring, path);
            ASSERT_EQ(reader.result(), ReadResult::Ok);
            EXPECT_EQ(reader.size(), length);
            EXPECT_EQ(reader.extension(), ".png");
            EXPECT_EQ(readRest(reader, step), plain) << "reads of " << step;
            EXPECT_EQ(reader.position(), length);
        }

        SealedPhotoReader reader(code.ring, path);
        std::vector<std::uint8_t> run(300);
        // One reader takes the positions out of order, so it must go back as well as forward. For
        // the empty photo, length - 1 wraps to 2^64 - 1, which is past the end like length + 5.
        // From 2 * Chunk - 100, a run of 300 takes 100 bytes of the second chunk and 200 of the
        // third; from 3 * Chunk - 1, the longest photo has only 124 bytes left.
        for (const std::uint64_t at :
             {std::uint64_t(length) - 1, std::uint64_t(65535), std::uint64_t(0),
              std::uint64_t(2 * Chunk - 100), std::uint64_t(65536), std::uint64_t(length) + 5,
              std::uint64_t(3 * Chunk - 1), std::uint64_t(50)}) {
            SCOPED_TRACE(at);
            reader.seek(at);
            // The pass before may have shrunk the run, so it is brought back to 300 before it is
            // cut to what was read.
            run.resize(300);
            run.resize(reader.read(run));
            EXPECT_EQ(run, slice(plain, at, 300));
            // A seek past the end leaves the position at the photo's length, not at the place
            // asked for.
            EXPECT_EQ(reader.position(), std::min<std::uint64_t>(at + run.size(), length));
        }
    }
}

// The bytes follow the layout described in SealedPhotoFormat.h, checked with libsodium's own
// calls instead of the reader, so a reader made from that description opens them.
TEST_F(SealedPhotoTest, TheFileFollowsTheDescribedLayout)
{
    // One full chunk and a last one of 500 bytes, so both kinds of chunk record occur.
    const auto plain = photoBytes(Chunk + 500, 4);
    const auto file = readFile(sealBytes(*keys, dir, "p", plain, ".gif"));
    ASSERT_EQ(file.size(), Head + plain.size() + 2 * 16);
    const std::vector<std::uint8_t> magic = {0x89, 'U', 'V', 'S', 'E', 'A', 'L', 0x1A, 1};
    EXPECT_EQ(slice(file, 0, 9), magic);
    // Passes and memory in KiB, each as four bytes with the low one first: 1 and 8.
    const std::vector<std::uint8_t> params = {1, 0, 0, 0, 8, 0, 0, 0};  // SmallParams
    EXPECT_EQ(slice(file, 9, 8), params);
    std::uint8_t sum[16];
    // The checksum covers the 65 bytes before it and fills bytes 65 to 80, which ends the header
    // at 81.
    crypto_generichash(sum, sizeof sum, file.data(), 65, nullptr, 0);
    EXPECT_EQ(slice(file, 65, 16), std::vector<std::uint8_t>(sum, sum + 16));

    const auto codeBytes = canonicalCodeBytes(u"мой код");
    std::uint8_t master[32];
    // The salt starts at byte 17, after the parameters. The header counts memory in KiB but
    // libsodium takes bytes, hence 8 * 1024.
    ASSERT_EQ(crypto_pwhash(master, sizeof master, reinterpret_cast<const char*>(codeBytes.data()),
                            codeBytes.size(), &file[17], 1, 8 * 1024, crypto_pwhash_ALG_ARGON2ID13),
              0);
    const std::string checkText = "umbravue sealed key check";
    std::uint8_t check[16];
    // The key check is a hash of a fixed text keyed with the master key, so a code can be tested
    // without opening a record. It lies after salt and nonce, at 17 + 16 + 16 = 49.
    crypto_generichash(check, sizeof check, reinterpret_cast<const std::uint8_t*>(checkText.data()),
                       checkText.size(), master, sizeof master);
    EXPECT_EQ(slice(file, 49, 16), std::vector<std::uint8_t>(check, check + 16));
    std::uint8_t key[32];
    // The records are sealed under subkey 1, not under the master key itself. The context must be
    // exactly eight characters long, as libsodium reads that many.
    crypto_kdf_derive_from_key(key, sizeof key, 1, "UVsealed", master);

    const auto open = [&](std::size_t at, std::size_t length, std::uint64_t number,
                          std::uint8_t kind) {
        return testing::openWithSodium(file, key, at, length, number, kind);
    };
    const std::vector<std::uint8_t> extension = {4, '.', 'g', 'i', 'f', 0, 0};
    EXPECT_EQ(open(81, 23, 0, 0), extension);
    // Record 1 starts at 104 and takes 65,552 bytes, so record 2 starts at 65,656 with 500 + 16 =
    // 516 bytes. Number and kind must both fit for a record to open.
    EXPECT_EQ(open(Head, Stored, 1, 1), slice(plain, 0, Chunk));
    EXPECT_EQ(open(Head + Stored, 516, 2, 2), slice(plain, Chunk, 500));
    EXPECT_EQ(open(Head + Stored, 516, 2, 1), std::nullopt);  // the last one is marked
}

// The key comes from the same counted units as the key tables: what opens an old photo
// opens a sealed one.
TEST_F(SealedPhotoTest, CodesThatDifferOnlyInUncountedUnitsReadEachOthersPhotos)
{
    const auto plain = photoBytes(1000, 3);
    const auto path = sealBytes(*code.ring.writingKeys(SmallParams), dir, "p", plain);
    CountingRing written{u"abc def"};
    const auto shared = sealBytes(*written.ring.writingKeys(SmallParams), dir, "s", plain);
    // Spaces and line breaks do not count, and a code written twice is the same as written once. A
    // tab does count, and so does the case of letters.
    struct Case {
        std::u16string reader;
        ReadResult expected;
    } cases[] = {
        {u"abc def", ReadResult::Ok},         {u"abcdef", ReadResult::Ok},
        {u"abc\r\ndef", ReadResult::Ok},      {u"abc\ndef", ReadResult::Ok},
        {u" abcdef \r\n", ReadResult::Ok},    {u"abcdefabcdef", ReadResult::Ok},
        {u"abc\tdef", ReadResult::WrongCode}, {u"abcdeg", ReadResult::WrongCode},
        {u"ABC DEF", ReadResult::WrongCode},
    };
    for (const Case& c : cases) {
        // Each unit is narrowed to a char for the message, which keeps these codes intact because
        // they are plain ASCII.
        SCOPED_TRACE(std::string(c.reader.begin(), c.reader.end()));
        CountingRing reading{c.reader};
        SealedPhotoReader reader(reading.ring, shared);
        ASSERT_EQ(reader.result(), c.expected);
        if (c.expected == ReadResult::Ok) {
            EXPECT_EQ(readRest(reader), plain);
        } else {
            // A refused file tells nothing about the photo, not even its length or extension.
            EXPECT_EQ(reader.size(), 0u);
            EXPECT_EQ(reader.extension(), "");
        }
    }
    CountingRing other{u"другой код"};
    EXPECT_EQ(SealedPhotoReader(other.ring, path).result(), ReadResult::WrongCode);
}

// How a change to the file shows, in either version: at opening (the header, the extension
// or name record, the last chunk, the length) or when the changed chunk is read. Either way
// nothing of a chunk that does not open is handed out.
TEST_F(SealedPhotoTest, EveryChangeToTheFileIsFoundAndNoChangedChunkIsReturned)
{
    // Three full chunks and a last one of 1,000 bytes (in version 2 followed by padding); the
    // other file is sealed with the same key and has the same length.
    const auto plain = photoBytes(3 * Chunk + 1000, 5);
    const auto otherPlain = photoBytes(plain.size(), 6);
    using File = std::vector<std::uint8_t>;
    for (const int version : {1, 2}) {
        SCOPED_TRACE(version);
        const File original = readFile(version == 1 ? sealBytes(*keys, dir, "a", plain)
                                                    : sealNamedBytes(*keys, dir, "a.jpg", plain));
        const File other = readFile(version == 1 ? sealBytes(*keys, dir, "b", otherPlain)
                                                 : sealNamedBytes(*keys, dir, "b.jpg", otherPlain));
        // The tampers work on both files at once, so equal sizes keep a place in one at the same
        // place in the other.
        ASSERT_EQ(original.size(), other.size());
        for (const testing::SealedTamper& c : testing::sealedTampers(original.size(), version)) {
            SCOPED_TRACE(c.what);
            File changed = original;
            c.change(changed, other);
            writeFile(dir / "changed.zelt", changed);
            SealedPhotoReader reader(code.ring, dir / "changed.zelt");
            // A negative number means the change must already show at opening. Otherwise it is the
            // index, from 0, of the first chunk that must fail when read.
            if (c.failingChunk < 0) {
                EXPECT_EQ(reader.result(), ReadResult::Damaged);
                EXPECT_EQ(reader.size(), 0u);
                EXPECT_EQ(reader.extension(), "");
                EXPECT_EQ(reader.photoName(), "");
                continue;
            }
            ASSERT_EQ(reader.result(), ReadResult::Ok);
            std::vector<std::uint8_t> got;
            // 4,096 divides the chunk size evenly (16 runs to a chunk), so no run reaches from a
            // good chunk into the failing one. With failingChunk 2, exactly 131,072 bytes must
            // have arrived before the error.
            std::vector<std::uint8_t> run(4096);
            try {
                while (const std::size_t n = reader.read(run))
                    got.insert(got.end(), run.begin(), run.begin() + std::ptrdiff_t(n));
                // Reached only when the reads come to the end without an error. It records the
                // failure and goes on, so the checks below still run.
                ADD_FAILURE() << "the whole photo was read";
            } catch (const base::FileError& error) {
                // The exact code is compared, so a failure of the disk or of opening the file does
                // not pass for a found change.
                EXPECT_EQ(error.code(), std::error_code(CipherFault::PhotoDamaged));
            }
            EXPECT_EQ(got, slice(plain, 0, std::size_t(c.failingChunk) * Chunk));
            // Read on its own, the chunk still does not open.
            reader.seek(std::size_t(c.failingChunk) * Chunk + 5);
            // A failed read leaves the reader usable, and the second try must fail again instead
            // of handing out bytes left over from the first.
            EXPECT_THROW(reader.read(run), base::FileError);
        }
        // Another code is told by the key check alone, before any record is opened.
        File changed = original;
        // The changed bit lies in the last record (1,016 bytes in version 1), which opening checks
        // as well. WrongCode instead of Damaged therefore shows that the key check comes first.
        changed.at(changed.size() - 500) ^= 0x20;
        writeFile(dir / "changed.zelt", changed);
        CountingRing otherCode{u"чужой код"};
        EXPECT_EQ(SealedPhotoReader(otherCode.ring, dir / "changed.zelt").result(),
                  ReadResult::WrongCode);
        // The next version seals under the same names, so this version's files are removed first;
        // a path that is not there is no error for remove.
        std::filesystem::remove(dir / "a.zelt");
        std::filesystem::remove(dir / "b.zelt");
    }
}

// The extension record sealed anew with the file's own key: only the recorded extension, its
// length and zeros after it open, whatever the tag says.
TEST_F(SealedPhotoTest, AnExtensionFieldWithBytesPastItsLengthIsDamaged)
{
    const auto plain = photoBytes(100, 2);
    const auto file = readFile(sealBytes(*keys, dir, "p", plain, ".gif"));
    // Header and nonce are taken from the file itself, since the new record must be sealed under
    // the same ones to open. The nonce lies after the 16-byte salt, at 17 + 16 = 33.
    ClearHeader header{};
    std::copy_n(file.begin(), header.size(), header.begin());
    FileNonce nonce{};
    std::copy_n(file.begin() + 33, nonce.size(), nonce.begin());
    using Field = std::array<std::uint8_t, 7>;
    const struct {
        const char* what;
        Field record;
        ReadResult expected;
    } cases[] = {
        {"as written", {4, '.', 'g', 'i', 'f', 0, 0}, ReadResult::Ok},
        {"a byte after the extension", {4, '.', 'g', 'i', 'f', 0, 'x'}, ReadResult::Damaged},
        {"a byte right after it", {4, '.', 'g', 'i', 'f', 1, 0}, ReadResult::Damaged},
        {"no extension, a byte after", {0, 0, 0, 0, 0, 0, 0x80}, ReadResult::Damaged},
        {"no extension", {0, 0, 0, 0, 0, 0, 0}, ReadResult::Ok},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto changed = file;
        // The new record, 7 bytes and a 16-byte tag, replaces bytes 81 to 103 in place. Its tag is
        // valid, so only the check of the field's contents can refuse it.
        sealRecord(keys->contentKey.bytes(), {header, nonce, SealedRecordKind::Extension, 0},
                   c.record, std::span(changed).subspan(81, 23));
        writeFile(dir / "changed.zelt", changed);
        SealedPhotoReader reader(code.ring, dir / "changed.zelt");
        EXPECT_EQ(reader.result(), c.expected);
        if (c.expected == ReadResult::Ok) {
            EXPECT_EQ(readRest(reader), plain);
        }
    }
}

// Parameters past the cap are damage, refused before any derivation is tried, even with a
// header checksum that matches.
TEST_F(SealedPhotoTest, DerivationParametersPastTheCapAreDamagedAndNeverTried)
{
    const auto file = readFile(sealBytes(*keys, dir, "p", photoBytes(100, 1)));
    // Only the parameters are replaced below; salt, nonce and key check stay those of a file that
    // opens.
    SealedHeader header =
        decodeSealedHeader(std::span<const std::uint8_t, 81>(file.data(), 81)).value();
    // One pass too many, 1 KiB over 1 GiB, no pass at all, 1 KiB under the 8 that SmallParams
    // uses, and the largest values the fields can hold.
    const SealedParams cases[] = {
        {11, 8}, {1, (1u << 20) + 1}, {0, 8}, {1, 7}, {0xFFFFFFFF, 0xFFFFFFFF}};
    for (const SealedParams params : cases) {
        SCOPED_TRACE(::testing::Message()
                     << params.passes << " passes, " << params.memoryKiB << " KiB");
        header.params = params;
        // Encoding writes the parameters as given and makes a checksum to match, so the refusal
        // must come from the range check.
        const ClearHeader clear = encodeSealedHeader(header);
        auto changed = file;
        std::copy(clear.begin(), clear.end(), changed.begin());
        writeFile(dir / "changed.zelt", changed);
        // An unchanged count shows that the file is refused before the ring does any work, so a
        // header cannot make a reader spend the time and memory it asks for.
        const int before = code.derivations;
        EXPECT_EQ(SealedPhotoReader(code.ring, dir / "changed.zelt").result(), ReadResult::Damaged);
        EXPECT_EQ(code.derivations, before);
    }
    header.params = SealedParamsCap;  // the cap itself is accepted
    EXPECT_TRUE(decodeSealedHeader(encodeSealedHeader(header)).has_value());
}

// The eight magic bytes alone decide. A sealed file of an unknown version still counts as sealed,
// and anything else, even an empty head, is taken for the older format.
TEST_F(SealedPhotoTest, TheFirstBytesTellTheFormat)
{
    const auto sealed = readFile(sealBytes(*keys, dir, "s", photoBytes(10, 1)));
    const KeyTables tables = testing::keysFor(u"мой код");
    writeFile(dir / "old.jpg", photoBytes(10, 1));
    encryptPhotoFile(tables, dir / "old.jpg", dir / "old.zelt", ".jpg");
    const auto old = readFile(dir / "old.zelt");
    auto futureVersion = sealed;
    // The version is the byte right after the magic.
    futureVersion[8] = 7;
    struct Case {
        const char* what;
        std::vector<std::uint8_t> head;
        PhotoFormat expected;
    } cases[] = {
        {"sealed", sealed, PhotoFormat::Sealed},
        {"sealed, magic only", slice(sealed, 0, 8), PhotoFormat::Sealed},
        {"another version", futureVersion, PhotoFormat::Sealed},
        {"older format", old, PhotoFormat::Zelt},
        {"magic cut short", slice(sealed, 0, 7), PhotoFormat::Zelt},
        {"empty", {}, PhotoFormat::Zelt},
    };
    for (const Case& c : cases) EXPECT_EQ(photoFormatOf(c.head), c.expected) << c.what;
    // Each reader refuses the other's files instead of reading garbage.
    EXPECT_EQ(SealedPhotoReader(code.ring, dir / "old.zelt").result(), ReadResult::Damaged);
    // The sealed file from the start of the test is given to the reader of the older format.
    EXPECT_EQ(readEncryptedPhoto(tables, dir / "s.zelt").result, ReadResult::Damaged);
    EXPECT_EQ(SealedPhotoReader(code.ring, dir / "none.zelt").result(), ReadResult::Missing);
    // A folder in place of a file is reported like a file that is not there.
    EXPECT_EQ(SealedPhotoReader(code.ring, dir.path()).result(), ReadResult::Missing);
}

TEST_F(SealedPhotoTest, TheWriterRefusesExtensionsThatCannotBeRecordedAndLeavesNoFile)
{
    // No dot, capital letters, seven characters where the record has room for six, and two with a
    // path separator.
    for (const std::string_view extension : {"jpg", ".JPG", ".jpeg12", "./x", ".j/g"}) {
        EXPECT_THROW(sealBytes(*keys, dir, "p", photoBytes(10, 1), extension),
                     std::invalid_argument)
            << extension;
        // The writer must not leave a partly written or empty file behind when it throws.
        EXPECT_FALSE(std::filesystem::exists(dir / "p.zelt"));
    }
}

// The one test with the default parameters: another session derives the key they ask for.
TEST_F(SealedPhotoTest, DefaultParametersAreStoredAndReadByAnotherSession)
{
    CountingRing writing{u"код по умолчанию"};
    const auto plain = photoBytes(70000, 9);
    const auto path = sealBytes(*writing.ring.writingKeys(), dir, "p", plain, ".tiff");
    const auto file = readFile(path);
    // The header is read without any key, as a reader must do to learn which derivation it needs.
    const auto header = decodeSealedHeader(std::span<const std::uint8_t, 81>(file.data(), 81));
    ASSERT_TRUE(header.has_value());
    EXPECT_EQ(header->params, DefaultSealedParams);
    // The check above follows the constant wherever it goes; this one holds the default itself to
    // at least 64 MiB.
    EXPECT_GE(std::uint64_t{header->params.memoryKiB} * 1024, std::uint64_t{64} << 20);

    // A second ring shares nothing with the first but the code, so salt and parameters can only
    // come from the file.
    CountingRing reading{u"код по умолчанию"};
    SealedPhotoReader reader(reading.ring, path);
    ASSERT_EQ(reader.result(), ReadResult::Ok);
    EXPECT_EQ(reader.extension(), ".tiff");
    EXPECT_EQ(readRest(reader), plain);
    // Opening and reading both chunks of the 70,000 bytes cost one derivation together.
    EXPECT_EQ(reading.derivations, 1);
}

}  // namespace
}  // namespace umbravue::cipher
