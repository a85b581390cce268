// An encrypted photo of either format taken whole before it goes to a decoder: every byte
// as it was sealed, or nothing at all when the file changed after it was opened (cut, or a
// sealed chunk that opening did not read).
#include "fileops/EncryptedPhotoSource.h"

#include "FileopsTestSupport.h"
#include "cipher/SealedKeyRing.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>

namespace {

using namespace umbravue;
using fileops::testing::Bytes;

TEST(EncryptedPhotoSource, IsReadWholeOnlyWhenNoByteChangedAfterItWasOpened)
{
    fileops::testing::TempFolder dir;
    const cipher::KeyTables tables = fileops::testing::keysFor(u"код целиком");
    cipher::SealedKeyRing ring;
    ASSERT_TRUE(ring.setCode(u"код целиком"));
    const fileops::PhotoKeys keys{tables, ring};
    // Four sealed chunks and more, so that opening leaves the first ones unread.
    const Bytes plain = fileops::testing::patternBytes(300000, 3);
    const std::filesystem::path source = dir / "plain.jpg";
    fileops::testing::writeBytes(source, plain);
    const std::filesystem::path old = dir / "old.zelt", sealed = dir / "sealed.zelt";
    cipher::encryptPhotoFile(tables, source, old, ".jpg");
    fileops::testing::sealFile(ring, source, sealed, ".jpg");

    const struct {
        const char* what;
        std::filesystem::path photo;
        std::function<void(const std::filesystem::path&)> afterOpening;
        bool whole;
    } cases[] = {
        {"older format", old, [](const auto&) {}, true},
        {"sealed", sealed, [](const auto&) {}, true},
        {"older format, cut", old,
         [](const auto& path) { std::filesystem::resize_file(path, 100000); }, false},
        {"sealed, cut", sealed,
         [](const auto& path) { std::filesystem::resize_file(path, 100000); }, false},
        {"sealed, first chunk changed", sealed,
         [](const auto& path) { fileops::testing::flipByte(path, 500); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::filesystem::path photo = dir / "photo.zelt";
        std::filesystem::copy_file(c.photo, photo,
                                   std::filesystem::copy_options::overwrite_existing);
        fileops::EncryptedPhotoSource opened(keys, photo);
        ASSERT_EQ(opened.result(), cipher::ReadResult::Ok);
        c.afterOpening(photo);
        const std::optional<base::SecretBuffer> whole = opened.readWhole();
        ASSERT_EQ(whole.has_value(), c.whole);
        if (whole) EXPECT_EQ(Bytes(whole->begin(), whole->end()), plain);
    }
}

}  // namespace
