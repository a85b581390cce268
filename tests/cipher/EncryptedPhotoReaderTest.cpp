/*
 * Checks the reader that hands out an encrypted photo piece by piece against readEncryptedPhoto,
 * which decrypts the whole file at once. A test writes plain bytes to a temporary folder, encrypts
 * them with the fixture's keys and opens the result both ways. The whole read serves as the
 * expected value for bytes, positions and result codes. The last test instead shortens the file
 * under an open reader and compares what came out with the plain bytes.
 */
#include "cipher/EncryptedPhotoReader.h"
#include "CipherTestSupport.h"
#include "base/FileError.h"
#include "cipher/EncryptedPhotoFile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace umbravue::cipher {
namespace {

using testing::keysFor;
using testing::photoBytes;
using testing::TempFolder;
using testing::writeFile;

class EncryptedPhotoReaderTest : public ::testing::Test {
protected:
    // Both names come from the length alone: 99 gives p99.jpg and p99.zelt. Two calls with one
    // length in the same test therefore address the same two files.
    std::filesystem::path encrypted(std::size_t length)
    {
        const auto plain = dir / ("p" + std::to_string(length) + ".jpg");
        const auto target = dir / ("p" + std::to_string(length) + ".zelt");
        writeFile(plain, photoBytes(length, 7));
        encryptPhotoFile(keys, plain, target, ".jpg");
        return target;
    }
    static std::vector<std::uint8_t> readRun(EncryptedPhotoReader& reader, std::uint64_t at,
                                             std::size_t n)
    {
        std::vector<std::uint8_t> out(n);
        reader.seek(at);
        // The read runs before the resize, so it sees a buffer of n bytes, and the vector then
        // shrinks to the count returned. At or past the end that count is 0 and the result is
        // empty.
        out.resize(reader.read(out));
        return out;
    }

    TempFolder dir;
    KeyTables keys = keysFor(u"мой код");
};

// Whatever the read sizes, the streamed bytes are the bytes readEncryptedPhoto gives.
TEST_F(EncryptedPhotoReaderTest, StreamsTheSameBytesAsTheWholeReadAtEveryPieceBoundary)
{
    // 99 and 100 lie on either side of the short last piece rule. 12288 and 24576 fill one and two
    // pieces exactly, and one byte more leaves a last piece of a single byte.
    for (const std::size_t length : {0u, 1u, 99u, 100u, 12288u, 12289u, 24576u, 24577u, 60000u}) {
        const auto path = encrypted(length);
        const EncryptedPhoto whole = readEncryptedPhoto(keys, path);
        for (const std::size_t step : {1u, 4096u, 12288u, 50000u}) {
            SCOPED_TRACE(::testing::Message() << "L = " << length << ", reads of " << step);
            EncryptedPhotoReader reader(keys, path);
            ASSERT_EQ(reader.result(), ReadResult::Ok);
            ASSERT_EQ(reader.size(), length);
            std::vector<std::uint8_t> streamed;
            std::vector<std::uint8_t> run(step);
            // Only the first n bytes of run belong to this read; the rest may be left from the one
            // before. For length 0 the first read returns 0 and the body never runs.
            while (const std::size_t n = reader.read(run))
                streamed.insert(streamed.end(), run.begin(), run.begin() + std::ptrdiff_t(n));
            // With both end iterators given, std::equal also compares the lengths, so a stream
            // that stops early fails.
            EXPECT_TRUE(std::equal(streamed.begin(), streamed.end(), whole.bytes.begin(),
                                   whole.bytes.end()));
            EXPECT_EQ(reader.position(), length);
        }
    }
}

// Seeking anywhere, backwards included, recomputes the walk up to that piece.
TEST_F(EncryptedPhotoReaderTest, SeeksAcrossPiecesInAnyOrder)
{
    for (const std::size_t length : {99u, 12289u, 24577u, 40000u}) {
        SCOPED_TRACE(length);
        const auto path = encrypted(length);
        const EncryptedPhoto whole = readEncryptedPhoto(keys, path);
        // Both ends are clamped to the photo. With length 12289, a run of 300 from 12287 is two
        // bytes long, and one from length + 5 is empty.
        const auto expected = [&](std::uint64_t at, std::size_t n) {
            const auto from =
                whole.bytes.begin() + std::ptrdiff_t(std::min<std::uint64_t>(at, length));
            const auto to =
                whole.bytes.begin() + std::ptrdiff_t(std::min<std::uint64_t>(at + n, length));
            return std::vector<std::uint8_t>(from, to);
        };
        EncryptedPhotoReader reader(keys, path);
        // One reader serves all these seeks, so state left by one can spoil the next. In the
        // longer photos the run from 12287 takes one byte of the first piece and 299 of the second
        // in a single read. The final seek to 50 checks that the reader recovers after standing
        // past the end.
        for (const std::uint64_t at : {std::uint64_t(length) - 1, std::uint64_t(12287),
                                       std::uint64_t(0), std::uint64_t(24576), std::uint64_t(12288),
                                       std::uint64_t(length) + 5, std::uint64_t(50)}) {
            SCOPED_TRACE(at);
            EXPECT_EQ(readRun(reader, at, 300), expected(at, 300));
        }
    }
}

TEST_F(EncryptedPhotoReaderTest, ReportsEveryResultLikeTheWholeRead)
{
    const auto ok = encrypted(500);
    writeFile(dir / "short.zelt", std::vector<std::uint8_t>(13, 0));
    std::filesystem::create_directory(dir / "folder.zelt");
    ::mkfifo((dir / "pipe.zelt").c_str(), 0600);
    const KeyTables other = keysFor(u"чужой код");
    // The expected results are not spelled out: the two ways of reading must agree for each file
    // and code. Nothing writes to the pipe, so an ordinary blocking open of it would hang the
    // test.
    for (const auto& path :
         {ok, dir / "short.zelt", dir / "none.zelt", dir / "folder.zelt", dir / "pipe.zelt"}) {
        SCOPED_TRACE(path);
        // The cast gives both list elements one type. Without it the list mixes KeyTables* and
        // const KeyTables*, and its type cannot be deduced.
        for (const KeyTables* code : {static_cast<const KeyTables*>(&keys), &other}) {
            EncryptedPhotoReader reader(*code, path);
            EXPECT_EQ(reader.result(), readEncryptedPhoto(*code, path).result);
            if (reader.result() != ReadResult::Ok) {
                EXPECT_EQ(reader.size(), 0u);
            }
        }
    }
}

// The bytes handed out before the error are the photo's own; the missing part is an error.
TEST_F(EncryptedPhotoReaderTest, AFileCutShortWhileOpenIsAnErrorNotGarbage)
{
    // The cut falls inside the eighteenth piece: 17 pieces of 12288 end at 208896 and the next
    // would end at 221184, past the 220000 bytes kept.
    const std::size_t length = 300000, kept = 220000;
    const auto path = encrypted(length);
    EncryptedPhotoReader reader(keys, path);
    std::filesystem::resize_file(path, HeaderLength + kept);
    std::vector<std::uint8_t> got;
    bool failed = false;
    try {
        for (;;) {
            // Each run starts where the collected bytes end. If it throws, got still holds just
            // the earlier pieces. An empty piece leaves the loop with failed still false, so a cut
            // taken for a normal end fails the test.
            const auto piece = readRun(reader, got.size(), 12288);
            if (piece.empty()) break;
            got.insert(got.end(), piece.begin(), piece.end());
        }
    } catch (const base::FileError&) {
        failed = true;
    }
    EXPECT_TRUE(failed);
    EXPECT_LE(got.size(), kept);
    // The seed has to be the 7 that encrypted() uses, or the comparison below means nothing.
    const auto plain = photoBytes(length, 7);
    EXPECT_TRUE(std::equal(got.begin(), got.end(), plain.begin()));
}

}  // namespace
}  // namespace umbravue::cipher
