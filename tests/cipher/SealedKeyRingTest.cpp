#include "SealedTestSupport.h"
#include "cipher/CodeEntry.h"
#include "cipher/SealedPhotoFile.h"

#include <algorithm>

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <mutex>
#include <thread>

namespace umbravue::cipher {
namespace {

using testing::CountingRing;
using testing::photoBytes;
using testing::sealBytes;
using testing::SmallParams;
using testing::TempFolder;

SealedSalt saltOf(std::uint8_t first)
{
    SealedSalt salt{};
    salt[0] = first;
    return salt;
}

// A folder written over k sessions costs k derivations to read, however many files each
// session wrote; a session writes all its files with one derivation.
TEST(SealedKeyRing, DerivesOncePerSaltAndParameters)
{
    TempFolder dir;
    std::vector<std::filesystem::path> files;
    for (int session = 0; session < 3; ++session) {
        CountingRing writing{u"код"};
        for (int i = 0; i < 3; ++i) {
            const auto keys = writing.ring.writingKeys(SmallParams);
            files.push_back(sealBytes(*keys, dir, std::to_string(session) + "-" + std::to_string(i),
                                      photoBytes(100, i)));
        }
        EXPECT_EQ(writing.derivations, 1);
    }
    CountingRing reading{u"код"};
    for (int pass = 0; pass < 2; ++pass)
        for (const auto& file : files)
            EXPECT_EQ(SealedPhotoReader(reading.ring, file).result(), ReadResult::Ok);
    EXPECT_EQ(reading.derivations, 3);

    // Other parameters with a known salt are another key.
    const SealedParams more{2, 8};
    EXPECT_NE(reading.ring.keysFor(saltOf(1), SmallParams), nullptr);
    EXPECT_NE(reading.ring.keysFor(saltOf(1), more), nullptr);
    EXPECT_NE(reading.ring.keysFor(saltOf(1), SmallParams), nullptr);
    EXPECT_EQ(reading.derivations, 5);
}

TEST(SealedKeyRing, ThreadsAskingForOneSaltShareOneDerivation)
{
    CountingRing code{u"код"};
    std::vector<std::shared_ptr<const SealedKeys>> got(4);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < got.size(); ++i)
        threads.emplace_back([&, i] { got[i] = code.ring.keysFor(saltOf(i % 2), SmallParams); });
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(code.derivations, 2);
    EXPECT_EQ(got[0], got[2]);
    EXPECT_EQ(got[1], got[3]);
    EXPECT_NE(got[0]->keyCheck, got[1]->keyCheck);
}

// What the derivations of several rings did at once, recorded by a stand-in for Argon2id
// that takes a few milliseconds and no memory.
struct ConcurrentDerivations {
    std::mutex mutex;
    std::uint64_t runningBytes = 0;
    std::uint64_t mostBytes = 0;  // the most memory asked for by derivations running at once
    int running = 0;
    int mostBesideALargeOne = 0;  // the most derivations running while one of 1 GiB ran
    int largeRunning = 0;
    std::map<std::pair<int, SealedSalt>, int> runs;  // by ring and salt

    SealedKeyRing::Derivation derivation(int ring)
    {
        return [this, ring](std::span<const std::uint8_t>, const SealedSalt& salt,
                            SealedParams params, std::span<std::uint8_t, 32> master) {
            const std::uint64_t bytes = std::uint64_t{params.memoryKiB} * 1024;
            const bool large = params.memoryKiB == SealedParamsCap.memoryKiB;
            {
                const std::lock_guard lock(mutex);
                runningBytes += bytes;
                ++running;
                largeRunning += large ? 1 : 0;
                mostBytes = std::max(mostBytes, runningBytes);
                if (largeRunning > 0) mostBesideALargeOne = std::max(mostBesideALargeOne, running);
                ++runs[{ring, salt}];
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            master[0] = salt[0];
            const std::lock_guard lock(mutex);
            runningBytes -= bytes;
            --running;
            largeRunning -= large ? 1 : 0;
        };
    }
};

// A folder of crafted files, each asking for the most a reader accepts (10 passes over 1 GiB)
// under a salt of its own, read by the sheet's threads: the derivations of every ring of the
// program together never hold more than the budget, a costly one runs alone, the default ones
// share the rest, and no salt is derived twice.
TEST(SealedKeyRing, DerivationsOfEveryRingTogetherStayWithinTheMemoryBudget)
{
    constexpr std::uint64_t Budget = std::uint64_t{1} << 30;
    DerivationBudget budget(Budget);
    ConcurrentDerivations record;
    SealedKeyRing first(record.derivation(1), budget);
    SealedKeyRing second(record.derivation(2), budget);
    ASSERT_TRUE(first.setCode(u"код"));
    ASSERT_TRUE(second.setCode(u"код"));

    std::vector<std::thread> threads;
    for (int i = 0; i < 48; ++i) {  // each salt twice in each ring
        const auto salt = saltOf(std::uint8_t(i % 12));
        const SealedParams params = i % 12 < 4 ? SealedParamsCap : DefaultSealedParams;
        SealedKeyRing& ring = i / 12 % 2 == 0 ? first : second;
        threads.emplace_back([&ring, salt, params] { ring.keysFor(salt, params); });
    }
    for (auto& thread : threads) thread.join();

    EXPECT_LE(record.mostBytes, Budget);
    EXPECT_EQ(record.mostBesideALargeOne, 1);
    EXPECT_EQ(record.runs.size(), 24u);
    for (const auto& [key, runs] : record.runs) EXPECT_EQ(runs, 1);
}

// clear() lets go of the code and of every key: the keys' memory is freed (and wiped) once
// no reader holds them, and nothing is derived again without a new code.
TEST(SealedKeyRing, ClearForgetsTheCodeAndEveryKey)
{
    CountingRing code{u"код"};
    std::weak_ptr<const SealedKeys> reading = code.ring.keysFor(saltOf(1), SmallParams);
    std::weak_ptr<const SealedKeys> writing = code.ring.writingKeys(SmallParams);
    EXPECT_FALSE(reading.expired());
    code.ring.clear();
    EXPECT_TRUE(reading.expired());
    EXPECT_TRUE(writing.expired());
    EXPECT_FALSE(code.ring.hasCode());
    EXPECT_THROW(code.ring.keysFor(saltOf(1), SmallParams), std::logic_error);
    EXPECT_THROW(code.ring.writingKeys(SmallParams), std::logic_error);

    ASSERT_TRUE(code.ring.setCode(u"код"));
    const int before = code.derivations;
    code.ring.keysFor(saltOf(1), SmallParams);
    EXPECT_EQ(code.derivations, before + 1);
}

// Locking forgets the code in both formats: the tables hold nothing of it any more, the ring
// no key, and a photo of the old format no longer reads.
TEST(SealedKeyRing, ForgettingTheCodeWipesTheTablesAndTheRing)
{
    KeyTables tables;
    SealedKeyRing ring;
    ASSERT_TRUE(enterCode(u"код", tables, ring));
    const std::weak_ptr<const SealedKeys> reading = ring.keysFor(saltOf(1), SmallParams);
    forgetCode(tables, ring);
    EXPECT_FALSE(tables.codeEntered);
    const auto allZero = [](const base::SecretBytes& table) {
        return std::all_of(table.begin(), table.end(), [](std::uint8_t b) { return b == 0; });
    };
    EXPECT_TRUE(allZero(tables.keyDigits));
    EXPECT_TRUE(allZero(tables.keyBits));
    EXPECT_TRUE(allZero(tables.chunkMasks));
    EXPECT_EQ(tables.checkBlock, (std::array<std::uint8_t, CheckLength>{}));
    EXPECT_FALSE(ring.hasCode());
    EXPECT_TRUE(reading.expired());
}

TEST(SealedKeyRing, ANewCodeReplacesTheKeysAndATextWithoutCountedUnitsChangesNothing)
{
    CountingRing code{u"код"};
    const auto first = code.ring.keysFor(saltOf(1), SmallParams);
    const auto writingSalt = code.ring.writingKeys(SmallParams)->salt;
    for (const std::u16string_view empty : {u"", u" \r\n "}) EXPECT_FALSE(code.ring.setCode(empty));
    EXPECT_EQ(code.ring.keysFor(saltOf(1), SmallParams), first);
    EXPECT_EQ(code.ring.writingKeys(SmallParams)->salt, writingSalt);

    ASSERT_TRUE(code.ring.setCode(u"другой"));
    EXPECT_NE(code.ring.keysFor(saltOf(1), SmallParams)->keyCheck, first->keyCheck);
    EXPECT_NE(code.ring.writingKeys(SmallParams)->salt, writingSalt);
}

// A window asks for keys on its thread and derives them on another; a code set in between
// changes neither the keys it asked for nor those the ring gives for the new code.
TEST(SealedKeyRing, PendingKeysAreThoseOfTheCodeTheyWereAskedUnder)
{
    CountingRing code{u"код"};
    const SealedKeyRing::PendingKeys reading = code.ring.pendingKeysFor(saltOf(1), SmallParams);
    const SealedKeyRing::PendingKeys writing = code.ring.pendingWritingKeys(SmallParams);
    EXPECT_EQ(code.derivations, 0);
    EXPECT_FALSE(code.ring.holdsKeysFor(saltOf(1), SmallParams));

    const auto first = reading.keys();
    EXPECT_EQ(code.derivations, 1);
    EXPECT_TRUE(code.ring.holdsKeysFor(saltOf(1), SmallParams));
    EXPECT_EQ(code.ring.keysFor(saltOf(1), SmallParams), first);
    EXPECT_EQ(code.derivations, 1);
    EXPECT_FALSE(code.ring.holdsKeysFor(saltOf(2), SmallParams));

    ASSERT_TRUE(code.ring.setCode(u"другой"));
    EXPECT_FALSE(code.ring.holdsKeysFor(saltOf(1), SmallParams));
    const auto written = writing.keys();
    CountingRing earlier{u"код"};
    EXPECT_EQ(written->keyCheck, earlier.ring.keysFor(written->salt, SmallParams)->keyCheck);
    EXPECT_NE(code.ring.keysFor(saltOf(1), SmallParams)->keyCheck, first->keyCheck);
    EXPECT_NE(code.ring.writingKeys(SmallParams)->salt, written->salt);
}

}  // namespace
}  // namespace umbravue::cipher
