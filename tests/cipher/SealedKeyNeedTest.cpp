#include "cipher/SealedKeyNeed.h"
#include "SealedTestSupport.h"
#include "cipher/EncryptedPhotoFile.h"

#include <gtest/gtest.h>

#include <fstream>

namespace umbravue::cipher {
namespace {

namespace fs = std::filesystem;
using testing::CountingRing;
using testing::photoBytes;
using testing::readFile;
using testing::sealBytes;
using testing::SmallParams;
using testing::TempFolder;
using testing::writeFile;

// Only a sealed photo whose keys the ring lacks costs a derivation before it opens; every
// other file opens (or fails) at once, and no answer derives anything itself.
TEST(SealedKeyNeed, OnlyASealedPhotoWhoseKeysTheRingLacksWaitsForADerivation)
{
    TempFolder dir;
    CountingRing writer{u"код"};
    CountingRing other{u"другой код"};
    const fs::path sealed =
        sealBytes(*writer.ring.writingKeys(SmallParams), dir, "sealed", photoBytes(1000));
    const fs::path ofOtherCode =
        sealBytes(*other.ring.writingKeys(SmallParams), dir, "other", photoBytes(1000));
    const fs::path older = dir / "older.zelt";
    writeFile(dir / "plain.jpg", photoBytes(1000));
    encryptPhotoFile(testing::keysFor(u"код"), dir / "plain.jpg", older, ".jpg");
    std::vector<std::uint8_t> bytes = readFile(sealed);
    bytes[20] ^= 1;  // in the salt: the header's checksum no longer matches
    writeFile(dir / "changed header.zelt", bytes);
    writeFile(dir / "cut.zelt", std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 60));

    CountingRing reading{u"код"};
    const struct {
        fs::path file;
        bool waits;
    } cases[] = {
        {sealed, true},
        {ofOtherCode, true},  // the key check needs the derived key too
        {older, false},
        {dir / "missing.zelt", false},
        {dir / "changed header.zelt", false},
        {dir / "cut.zelt", false},
        {dir.path(), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(keysToDeriveFor(reading.ring, c.file).has_value(), c.waits) << c.file;
    EXPECT_EQ(reading.derivations, 0);

    keysToDeriveFor(reading.ring, sealed)->keys();
    EXPECT_EQ(reading.derivations, 1);
    EXPECT_FALSE(keysToDeriveFor(reading.ring, sealed).has_value());
    EXPECT_EQ(SealedPhotoReader(reading.ring, sealed).result(), ReadResult::Ok);
    EXPECT_EQ(reading.derivations, 1);

    reading.ring.clear();
    EXPECT_FALSE(keysToDeriveFor(reading.ring, sealed).has_value());
}

}  // namespace
}  // namespace umbravue::cipher
