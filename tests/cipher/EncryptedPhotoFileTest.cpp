/*
 * Checks encrypted photo files from both sides: the bytes on disk and what the readers return for
 * good, damaged, missing or wrongly keyed files. A stored file is a 7-byte check block, a byte
 * with the extension's length, a 6-byte extension field and then the data, as long as the photo
 * itself. readEncryptedPhoto and checkEncryptedPhoto must agree on the result, while
 * readPhotoHeader gets the extension without keys. The writing tests also look for leftovers after
 * a failure.
 */
#include "cipher/EncryptedPhotoFile.h"
#include "CipherTestSupport.h"
#include "base/FileError.h"
#include "base/SafeOutputFile.h"
#include "cipher/PhotoCipherTransform.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace umbravue::cipher {
namespace {

using testing::keysFor;
using testing::photoBytes;
using testing::readFile;
using testing::TempFolder;
using testing::writeFile;

class EncryptedPhotoFileTest : public ::testing::Test {
protected:
    std::filesystem::path photo(const std::string& name, std::size_t length)
    {
        writeFile(dir / name, photoBytes(length));
        return dir / name;
    }
    // Counts every entry, whatever its name, so a temporary file left beside the target shows up
    // as well.
    std::size_t filesIn(const std::filesystem::path& folder)
    {
        return static_cast<std::size_t>(
            std::distance(std::filesystem::directory_iterator(folder), {}));
    }

    TempFolder dir;
    KeyTables keys = keysFor(u"мой код");
};

TEST_F(EncryptedPhotoFileTest, RoundTripsEveryPieceBoundaryWithTheHeaderLaidOut)
{
    // Several lengths are a multiple of 12288 or one byte more, such as 24576 and 24577, or
    // 393216, which is 32 times 12288, and 393217. They catch a last piece that is dropped, empty
    // or only one byte long.
    for (const std::size_t length : {0u, 1u, 99u, 100u, 12288u, 12289u, 24576u, 24577u, 200000u,
                                     393216u, 393217u, 800000u, 2200000u, 4500001u}) {
        SCOPED_TRACE(length);
        const auto source = photo("p" + std::to_string(length) + ".jpg", length);
        const auto target = dir / ("p" + std::to_string(length) + ".zelt");
        encryptPhotoFile(keys, source, target, ".jpg");

        const auto stored = readFile(target);
        // The size must match exactly, so the format has no padding or trailer, and an empty photo
        // is stored as the header alone.
        ASSERT_EQ(stored.size(), HeaderLength + length);
        EXPECT_TRUE(std::equal(keys.checkBlock.begin(), keys.checkBlock.end(), stored.begin()));
        EXPECT_EQ(stored[7], 4);
        // The field is filled with zeros to six bytes; the explicit length 6 keeps those zeros in
        // the expected string.
        EXPECT_EQ(std::string(stored.begin() + 8, stored.begin() + 14), std::string(".jpg\0\0", 6));
        auto data = std::vector<std::uint8_t>(stored.begin() + 14, stored.end());
        // Recovers the photo from the stored data in memory, without readEncryptedPhoto. An error
        // that the writer and reader share would cancel out in a plain round trip.
        referencePhotoCipherTransform(keys, data);
        EXPECT_EQ(data, photoBytes(length));

        const EncryptedPhoto read = readEncryptedPhoto(keys, target);
        ASSERT_EQ(read.result, ReadResult::Ok);
        const auto plain = photoBytes(length);
        EXPECT_TRUE(std::equal(read.bytes.begin(), read.bytes.end(), plain.begin(), plain.end()));
        EXPECT_EQ(read.extension, ".jpg");
        EXPECT_EQ(readPhotoHeader(target), ".jpg");
        EXPECT_EQ(checkEncryptedPhoto(keys, target), ReadResult::Ok);
    }
}

TEST_F(EncryptedPhotoFileTest, OtherCodeMissingFileAndFoldersAreReported)
{
    const auto target = dir / "a.zelt";
    encryptPhotoFile(keys, photo("a.png", 5000), target, ".png");
    EXPECT_EQ(readEncryptedPhoto(keysFor(u"чужой код"), target).result, ReadResult::WrongCode);
    // A wrong code must yield no bytes at all, not wrongly decrypted ones.
    EXPECT_TRUE(readEncryptedPhoto(keysFor(u"чужой код"), target).bytes.empty());
    EXPECT_EQ(checkEncryptedPhoto(keysFor(u"чужой код"), target), ReadResult::WrongCode);
    EXPECT_EQ(readEncryptedPhoto(keys, dir / "none.zelt").result, ReadResult::Missing);
    EXPECT_EQ(checkEncryptedPhoto(keys, dir / "none.zelt"), ReadResult::Missing);
    std::filesystem::create_directory(dir / "folder.zelt");
    EXPECT_EQ(readEncryptedPhoto(keys, dir / "folder.zelt").result, ReadResult::Missing);
    ::mkfifo((dir / "pipe.zelt").c_str(), 0600);
    // A plain blocking open of a pipe with no writer would wait forever, so this also shows that
    // the reader doesn't hang on one. Anything that isn't a regular file here counts as Missing.
    EXPECT_EQ(readEncryptedPhoto(keys, dir / "pipe.zelt").result, ReadResult::Missing);
}

TEST_F(EncryptedPhotoFileTest, DamagedHeadersAreReportedAsDamaged)
{
    // The right check block comes first, so a file built on it can't fail for a wrong code, only
    // for its extension.
    auto valid = std::vector<std::uint8_t>(keys.checkBlock.begin(), keys.checkBlock.end());
    auto withExtension = [&](std::uint8_t length, std::string field) {
        auto bytes = valid;
        bytes.push_back(length);
        // Pads the field to its fixed six bytes, whatever the length byte claims; a longer text
        // would be cut.
        field.resize(6, '\0');
        bytes.insert(bytes.end(), field.begin(), field.end());
        // Three bytes of data follow the header, so these files are longer than the 14-byte
        // minimum and aren't rejected as too short.
        bytes.insert(bytes.end(), {1, 2, 3});
        return bytes;
    };
    // 13 bytes is one less than the header. Lengths 7 and 255 go past the field, and the other
    // cases have a fitting length but text that isn't a dot followed by lower-case ASCII letters
    // or digits.
    struct Case {
        const char* why;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        {"empty file", {}},
        {"13 bytes", std::vector<std::uint8_t>(13, 0)},
        {"extension length 7", withExtension(7, ".jpg")},
        {"extension length 255", withExtension(255, ".jpg")},
        {"slash", withExtension(5, "./../")},
        {"dot dot", withExtension(3, "..j")},
        {"NUL inside", withExtension(4, std::string(".j\0g", 4))},
        {"non-ASCII", withExtension(3, ".\xd0\xb9")},
        {"capitals", withExtension(4, ".JPG")},
        {"no dot", withExtension(3, "jpg")},
        {"dot alone", withExtension(1, ".")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        writeFile(dir / "d.zelt", c.bytes);
        const EncryptedPhoto read = readEncryptedPhoto(keys, dir / "d.zelt");
        EXPECT_EQ(read.result, ReadResult::Damaged);
        EXPECT_EQ(checkEncryptedPhoto(keys, dir / "d.zelt"), ReadResult::Damaged);
        EXPECT_TRUE(read.bytes.empty());
        EXPECT_EQ(readPhotoHeader(dir / "d.zelt"), std::nullopt);
    }
    // The length byte says 6, so the zero after the five characters is read as part of the
    // extension and makes it invalid.
    writeFile(dir / "d.zelt", withExtension(6, ".jfif"));  // ".jfif" with a stray sixth byte
    EXPECT_EQ(readEncryptedPhoto(keys, dir / "d.zelt").result, ReadResult::Damaged);
    writeFile(dir / "d.zelt", withExtension(0, "junk"));  // unused bytes are ignored
    EXPECT_EQ(readEncryptedPhoto(keys, dir / "d.zelt").result, ReadResult::Ok);
    EXPECT_EQ(readPhotoHeader(dir / "d.zelt"), "");
}

// The length includes the dot: ".12345" just fits with six characters, while ".jpeg22" has seven.
// The empty extension is allowed, but a dot alone is not.
TEST_F(EncryptedPhotoFileTest, RecordsOnlyExtensionsThatAreSafeInAPath)
{
    for (const std::string_view ok : {"", ".jpg", ".jpeg", ".tiff", ".a", ".12345"})
        EXPECT_TRUE(isRecordableExtension(ok)) << ok;
    for (const std::string_view bad : {".", "jpg", ".JPG", ".jpeg22", "./", "..", ".j/g", ".é"})
        EXPECT_FALSE(isRecordableExtension(bad)) << bad;
    // An extension that can't be recorded is the caller's mistake, hence invalid_argument and not
    // a FileError; no target may appear.
    EXPECT_THROW(encryptPhotoFile(keys, photo("x.jpg", 10), dir / "x.zelt", ".JPG"),
                 std::invalid_argument);
    EXPECT_FALSE(std::filesystem::exists(dir / "x.zelt"));
}

TEST_F(EncryptedPhotoFileTest, ExistingTargetIsRefusedOrReplacedAsAsked)
{
    const auto source = photo("b.gif", 300);
    writeFile(dir / "b.zelt", {9, 9, 9});
    // Without the last argument an existing target is refused and its three bytes stay; only an
    // explicit Replace overwrites it.
    EXPECT_THROW(encryptPhotoFile(keys, source, dir / "b.zelt", ".gif"), base::TargetExists);
    EXPECT_EQ(readFile(dir / "b.zelt"), (std::vector<std::uint8_t>{9, 9, 9}));
    encryptPhotoFile(keys, source, dir / "b.zelt", ".gif", base::ExistingTarget::Replace);
    EXPECT_EQ(readEncryptedPhoto(keys, dir / "b.zelt").result, ReadResult::Ok);
}

TEST_F(EncryptedPhotoFileTest, AWriteThatFailsHalfWayLeavesNoFile)
{
    const auto source = photo("c.bmp", 100000);
    // Counted after the source is made, so that the photo itself isn't taken for a leftover.
    const std::size_t before = filesIn(dir.path());
    // The full file would take 100014 bytes, so every budget falls short: at once, after the check
    // block, after the header, within the data, and 15 bytes before the end.
    for (const std::uint64_t budget : {0u, 7u, 14u, 12289u, 99999u}) {
        SCOPED_TRACE(budget);
        base::seams::FailWritesAfter failing(budget);
        EXPECT_THROW(encryptPhotoFile(keys, source, dir / "c.zelt", ".bmp"), base::FileError);
        EXPECT_EQ(filesIn(dir.path()), before);
    }
}

TEST_F(EncryptedPhotoFileTest, UnreadableSourceAndUnwritableFolderRaiseErrors)
{
    EXPECT_THROW(encryptPhotoFile(keys, dir / "none.jpg", dir / "n.zelt", ".jpg"), base::FileError);
    std::filesystem::create_directory(dir / "locked");
    // Leaves the folder without write permission, so no file can be created in it. It stays empty,
    // and TempFolder can still remove it, as that takes rights on the parent.
    std::filesystem::permissions(dir / "locked", std::filesystem::perms::owner_read |
                                                     std::filesystem::perms::owner_exec);
    if (::geteuid() != 0) {  // root writes anywhere
        // The source lies outside the locked folder and is readable, so the error can come only
        // from the target's side.
        EXPECT_THROW(encryptPhotoFile(keys, photo("d.jpg", 10), dir / "locked" / "d.zelt", ".jpg"),
                     base::FileError);
    }
    // The missing source must not leave an empty target behind.
    EXPECT_FALSE(std::filesystem::exists(dir / "n.zelt"));
}

}  // namespace
}  // namespace umbravue::cipher
