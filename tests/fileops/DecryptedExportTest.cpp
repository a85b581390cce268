/*
 * Tests that take encrypted photos and videos back out as plain files, both one at a time and as a
 * whole list. Each case fills one temporary folder with encrypted files, runs the export into
 * another, and compares the outcome, the names present and the bytes with what went in. Single
 * exports go through prepareExport, resolveTarget and writePlainCopy, while whole runs scan the
 * folder into a list, get their folder from exportFolderFor and pass both to exportAllPhotos. A
 * target that already exists is kept and counted, not overwritten. The cases share one fixture,
 * which runs each of them under two core counts.
 */
#include "fileops/DecryptedExport.h"

#include "FileopsTestSupport.h"
#include "VideoSamples.h"
#include "base/FileError.h"
#include "base/SafeOutputFile.h"
#include "base/UsableCores.h"
#include "browse/PhotoFolderScan.h"
#include "cipher/EncryptedPhotoFile.h"
#include "cipher/SealedPhotoFile.h"
#include "fileops/TargetRules.h"

#include <gtest/gtest.h>

namespace umbravue::fileops {
namespace {

using namespace testing;

// Every case on one usable core and on several: the photos of a run are worked on by every
// core, and told, named and stopped in list order all the same.
class DecryptedExport : public ::testing::TestWithParam<int> {
protected:
    // Encrypts `plain` under `keys` as folder/name, recording `extension`.
    std::filesystem::path encrypt(const cipher::KeyTables& keys, const std::string& name,
                                  const Bytes& plain, const std::string& extension = ".jpg")
    {
        // The counter gives every call its own plain file, plain1, plain2 and so on, even when two
        // photos hold the same bytes. Plain files stay in sources, outside the folder that
        // listOfPhotos scans.
        const auto source = sources / ("plain" + std::to_string(++made));
        writeBytes(source, plain);
        const auto target = photos / name;
        cipher::encryptPhotoFile(keys, source, target, extension);
        return target;
    }

    // Seals `plain` with the ring's session keys as folder/name, recording `extension`.
    std::filesystem::path seal(cipher::SealedKeyRing& ring, const std::string& name,
                               const Bytes& plain, const std::string& extension = ".jpg")
    {
        // Shares the counter with encrypt, so a case that mixes both formats never reuses a source
        // name.
        const auto source = sources / ("plain" + std::to_string(++made));
        writeBytes(source, plain);
        const auto target = photos / name;
        sealFile(ring, source, target, extension);
        return target;
    }

    // The list is a snapshot of the folder at the moment of the call. Write the photos first; a
    // file deleted afterwards still has its entry, which is how a vanished photo is tested.
    browse::PhotoList listOfPhotos() const
    {
        browse::PhotoList list;
        browse::scanPhotoFolder(list, photos.path(), browse::ViewerKind::Main);
        return list;
    }

    // Held as a member so that the core count covers the whole case, and declared first so that it
    // is destroyed after the folders and keys.
    const base::seams::UsableCoresAre cores{GetParam()};
    TempFolder photos, sources, out;
    // The cases with a key ring set this same code on it, so photos of both formats open together,
    // while anything under otherKeys must come out as the wrong code.
    cipher::KeyTables keys = keysFor(u"мой код 1");
    cipher::KeyTables otherKeys = keysFor(u"another code");
    int made = 0;
};

TEST_P(DecryptedExport, OnePhotoWritesTheOriginalBytesUnderItsRecordedExtension)
{
    const Bytes jpeg = photoBytes("jpeg");
    const auto photo = encrypt(keys, "IMG_7.zelt", jpeg);

    // Preparing comes before any target is known: it yields the recorded extension and the plain
    // name from which the proposal IMG_7.jpg is built.
    const ExportSource source = prepareExport(keys, photo);
    ASSERT_EQ(source.outcome, Outcome::Done);
    EXPECT_EQ(source.recordedExtension, ".jpg");
    EXPECT_EQ(proposedName(TargetRow::ExportOne, photo, source.plainName), "IMG_7.jpg");

    // The proposal accepted, then a typed name, then the same export again.
    const struct {
        const char* answer;
        const char* written;
        bool exists;
    } answers[] = {
        {"IMG_7.jpg", "IMG_7.jpg", false},
        {"holiday", "holiday.jpg", false},
        {"IMG_7.jpg", "IMG_7.jpg", true},
    };
    // The rounds depend on each other. The first writes IMG_7.jpg, the second adds the missing
    // extension to holiday, and the third finds the first round's file, so it reports exists and
    // skips the write. The bytes are compared in every round, so the third also shows that the
    // file was left alone.
    for (const auto& a : answers) {
        const ResolvedTarget target =
            resolveTarget(TargetRow::ExportOne, out / a.answer, source.recordedExtension);
        EXPECT_EQ(target.target, out / "Дешифрованное фото" / a.written);
        EXPECT_EQ(target.exists, a.exists) << a.answer;
        if (!target.exists) {
            EXPECT_EQ(writePlainCopy(keys, photo, target.target), Outcome::Done);
        }
        EXPECT_EQ(readBytes(target.target), jpeg);
    }
}

TEST_P(DecryptedExport, PhotosThatCannotBeWrittenWriteNothing)
{
    const auto other = encrypt(otherKeys, "other.zelt", photoBytes("png"), ".png");
    EXPECT_EQ(writePlainCopy(keys, other, out / "other.png"), Outcome::WrongCode);

    // The key is right here, so the decryption succeeds and the content is what fails. That is an
    // exception, unlike the wrong code above, which is an ordinary outcome.
    const auto noImage = encrypt(keys, "noimage.zelt", patternBytes(500));
    EXPECT_THROW(writePlainCopy(keys, noImage, out / "noimage.jpg"), UndecodablePhoto);

    const auto photo = encrypt(keys, "photo.zelt", photoBytes("jpeg"));
    writeBytes(out / "taken.jpg", {7});
    EXPECT_EQ(writePlainCopy(keys, photo, out / "taken.jpg"), Outcome::TargetExists);
    EXPECT_EQ(readBytes(out / "taken.jpg"), Bytes{7});
    {
        // The block limits the failing writes to this one call; without it the seam would still be
        // active for the checks that follow.
        base::seams::FailWritesAfter diskFull(20);
        EXPECT_THROW(writePlainCopy(keys, photo, out / "full.jpg"), base::FileError);
    }
    EXPECT_EQ(writePlainCopy(keys, photos / "gone.zelt", out / "gone.jpg"), Outcome::NoFile);
    // One listing at the end covers all the refusals above: only the file the test placed itself
    // may remain, so a partial full.jpg would show up here.
    EXPECT_EQ(namesIn(out.path()), std::vector<std::string>{"taken.jpg"});
}

TEST_P(DecryptedExport, DamagedHeadersAreReportedBeforeAnyDialog)
{
    const Bytes valid = readBytes(encrypt(keys, "valid.zelt", photoBytes("jpeg")));
    // Rewrites only the extension fields of a valid file: the length in byte 7 and six characters
    // from byte 8, padded with zeros. For (4, "/etc") byte 7 becomes 4, bytes 8 to 11 hold the
    // text, and bytes 12 and 13 are zero.
    auto withExtension = [&](std::uint8_t length, const std::string& text) {
        Bytes bytes = valid;
        bytes[7] = length;
        for (std::size_t i = 0; i < 6; ++i)
            bytes[8 + i] = i < text.size() ? static_cast<std::uint8_t>(text[i]) : 0;
        return bytes;
    };
    // The first four differ from a valid photo only in the recorded extension, so the refusal must
    // come from checking that field. The too-long case claims 7 characters where the field has
    // room for 6, and the short one ends at byte 12, one byte before the field does.
    const struct {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"leaves-the-folder.zelt", withExtension(6, "/../..")},  // would put the copy elsewhere
        {"slash.zelt", withExtension(4, "/etc")},
        {"too-long.zelt", withExtension(7, ".jpegx")},
        {"capitals.zelt", withExtension(4, ".JPG")},
        {"short.zelt", Bytes(valid.begin(), valid.begin() + 13)},
    };
    for (const auto& c : cases) {
        writeBytes(photos / c.name, c.bytes);
        const ExportSource source = prepareExport(keys, photos / c.name);
        EXPECT_EQ(source.outcome, Outcome::Damaged) << c.name;
        EXPECT_EQ(messageFor(source.outcome), "Файл повреждён.");
    }
    EXPECT_EQ(prepareExport(keys, photos / "gone.zelt").outcome, Outcome::NoFile);
    EXPECT_EQ(messageFor(Outcome::NoFile), "Нет файла.");
}

// Counts and stores what a run reports through its hooks. The lambdas capture this, so a Recorder
// must stay in place until the run has returned, and they take no lock, so calls must not overlap.
struct Recorder {
    std::vector<std::int64_t> maxima, positions;
    int stopQuestions = 0;
    bool stopNow = false;
    base::LoopHooks hooks()
    {
        // The order is fixed by position: the stop question, then the maximum, then the progress.
        return {[this] {
                    ++stopQuestions;
                    return stopNow;
                },
                [this](std::int64_t m) { maxima.push_back(m); },
                [this](std::int64_t p) { positions.push_back(p); }};
    }
};

TEST_P(DecryptedExport, AllPhotosPassesOverWhatItCannotWriteAndNeverWritesTwice)
{
    const Bytes a = photoBytes("jpeg", 1), c = photoBytes("png", 3);
    encrypt(keys, "a.zelt", a);
    encrypt(otherKeys, "b.zelt", photoBytes("jpeg", 2));  // another code
    encrypt(keys, "c.zelt", c, ".png");
    encrypt(keys, "d.zelt", photoBytes("jpeg", 4));
    writeBytes(photos / "e.zelt", Bytes(10));  // damaged: shorter than a header
    const browse::PhotoList list = listOfPhotos();
    // The scan lists files by being there, not by being readable: the photo under another code and
    // the damaged one count as well.
    ASSERT_EQ(list.count(), 5);
    std::filesystem::remove(photos / "d.zelt");  // deleted after the list was made

    const base::OutputFolder made = exportFolderFor(out / "a.jpg", ".jpg");
    const std::filesystem::path& folder = made.path();
    EXPECT_EQ(folder, out / "Дешифрованное фото");
    Recorder first;
    const ExportAllResult result = exportAllPhotos(keys, list, folder, first.hooks());
    // The five entries are fully accounted for: a and c written, b, d and e passed over, no target
    // taken.
    EXPECT_EQ(result.written, 2);
    // Every photo passed over is told, in list order, with why.
    EXPECT_EQ(unwrittenFilesText(result.passedOver),
              "Не записано файлов: 3\n"
              "b.zelt — пропущено: зашифровано другим кодом\n"
              "d.zelt — пропущено: файла нет\n"
              "e.zelt — пропущено: файл повреждён");
    EXPECT_EQ(result.targetsTaken, 0);
    EXPECT_FALSE(result.stopped);
    // The maximum is the last index, 5 - 1 = 4, and is told once. Positions run from 0 to 4 and
    // the stop question comes once per photo, so photos passed over advance the progress too.
    EXPECT_EQ(first.maxima, std::vector<std::int64_t>{4});
    EXPECT_EQ(first.positions, (std::vector<std::int64_t>{0, 1, 2, 3, 4}));
    EXPECT_EQ(first.stopQuestions, 5);
    EXPECT_EQ(namesIn(folder), (std::vector<std::string>{"a.jpg", "c.png"}));
    EXPECT_EQ(readBytes(folder / "a.jpg"), a);
    EXPECT_EQ(readBytes(folder / "c.png"), c);

    // What a run killed outright leaves where the file system has no anonymous files.
    writeBytes(folder / ".d.jpg.part-x7Qk2z", Bytes(10));
    Recorder second;
    const ExportAllResult again = exportAllPhotos(keys, list, folder, second.hooks());
    EXPECT_EQ(again.written, 0);
    // The same five entries now split into 0 written, 2 taken and 3 passed over. A taken target is
    // only counted and gets no line among the passed over.
    EXPECT_EQ(again.targetsTaken, 2);  // passed over in silence
    EXPECT_EQ(again.passedOver.size(), 3u);
    EXPECT_EQ(namesIn(folder), (std::vector<std::string>{"a.jpg", "c.png"}));
    EXPECT_EQ(readBytes(folder / "a.jpg"), a);
}

// Each photo is read by its own header: the older format and the sealed one side by side,
// another code and a sealed photo with a changed byte passed over and told.
TEST_P(DecryptedExport, BothFormatsAreReadByTheirHeaders)
{
    cipher::SealedKeyRing ring, otherRing;
    ASSERT_TRUE(ring.setCode(u"мой код 1"));
    ASSERT_TRUE(otherRing.setCode(u"another code"));
    // Both kinds of key travel together, so one run can open either format without the caller
    // sorting the photos first.
    const PhotoKeys both{keys, ring};
    const Bytes a = photoBytes("jpeg", 1), b = photoBytes("png", 2);
    encrypt(keys, "a.zelt", a);
    seal(ring, "b.zelt", b, ".png");
    seal(otherRing, "c.zelt", photoBytes("jpeg", 3));
    // The photo is sealed with the right ring and changed afterwards, so it must be told as
    // damaged and not as another code.
    flipByte(seal(ring, "d.zelt", photoBytes("jpeg", 4)), 0, true);

    const base::OutputFolder made = exportFolderFor(out / "a.jpg", ".jpg");
    const std::filesystem::path& folder = made.path();
    const ExportAllResult result = exportAllPhotos(both, listOfPhotos(), folder, {});
    EXPECT_EQ(result.written, 2);
    EXPECT_EQ(unwrittenFilesText(result.passedOver),
              "Не записано файлов: 2\n"
              "c.zelt — пропущено: зашифровано другим кодом\n"
              "d.zelt — пропущено: файл повреждён");
    EXPECT_EQ(namesIn(folder), (std::vector<std::string>{"a.jpg", "b.png"}));
    EXPECT_EQ(readBytes(folder / "a.jpg"), a);
    EXPECT_EQ(readBytes(folder / "b.png"), b);

    // One photo at a time: the outcome the window shows, and no file for any but the good.
    const struct {
        const char* name;
        Outcome prepared, written;
    } cases[] = {
        {"b.zelt", Outcome::Done, Outcome::Done},
        {"c.zelt", Outcome::WrongCode, Outcome::WrongCode},
        {"d.zelt", Outcome::Damaged, Outcome::Damaged},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ExportSource source = prepareExport(both, photos / c.name);
        EXPECT_EQ(source.outcome, c.prepared);
        // The target is used exactly as given: b.zelt holds plain PNG bytes under that name, since
        // adding the recorded extension is the work of resolveTarget.
        EXPECT_EQ(writePlainCopy(both, photos / c.name, out / c.name), c.written);
    }
    EXPECT_EQ(prepareExport(both, photos / "b.zelt").recordedExtension, ".png");
    EXPECT_EQ(namesIn(out.path()), (std::vector<std::string>{"b.zelt", "Дешифрованное фото"}));
    EXPECT_EQ(readBytes(out / "b.zelt"), b);
}

// Photos that show one name (two sealed inside under it, one of the older format named so):
// the export writes the first and counts the others as taken, and no later run replaces it.
TEST_P(DecryptedExport, PhotosOfOneShownNameNeverReplaceOneAnother)
{
    cipher::SealedKeyRing ring;
    ASSERT_TRUE(ring.setCode(u"мой код 1"));
    const PhotoKeys both{keys, ring};
    const Bytes bytes[] = {photoBytes("jpeg", 1), photoBytes("jpeg", 2), photoBytes("jpeg", 3)};
    encrypt(keys, "IMG.zelt", bytes[0]);
    for (int i = 1; i <= 2; ++i) {
        const auto source = sources / ("same" + std::to_string(i));
        writeBytes(source, bytes[i]);
        // Sealed directly because the seal helper passes on only an extension, while here both
        // files need the full inner name IMG.jpg under different outer names.
        cipher::sealPhotoFile(*ring.writingKeys(CheapSealedParams), source,
                              photos / ("h" + std::to_string(i) + ".zelt"), "IMG.jpg");
    }
    const browse::PhotoList list = listOfPhotos();
    ASSERT_EQ(list.count(), 3);
    const std::string firstName = std::filesystem::path(list.pathAt(0)).filename().string();
    // The test takes the scan's order as it finds it: the first entry's file name selects the
    // bytes expected to win, IMG.zelt for 0, h1.zelt for 1 and otherwise h2.zelt for 2.
    const Bytes& first = bytes[firstName == "IMG.zelt" ? 0 : firstName == "h1.zelt" ? 1 : 2];
    const base::OutputFolder made = exportFolderFor(out / "IMG.jpg", ".jpg");
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        const ExportAllResult result = exportAllPhotos(both, list, made.path(), {});
        // Three photos compete for one target: the first run gives 1 written and 2 taken, the
        // second 0 and 3, because the winner now finds its own copy there.
        EXPECT_EQ(result.written, run == 0 ? 1 : 0);
        EXPECT_EQ(result.targetsTaken, run == 0 ? 2 : 3);
        EXPECT_TRUE(result.passedOver.empty());
        EXPECT_EQ(namesIn(made.path()), std::vector<std::string>{"IMG.jpg"});
        EXPECT_EQ(readBytes(made.path() / "IMG.jpg"), first);
    }
    // One photo at a time onto the name taken: refused, the file kept.
    EXPECT_EQ(writePlainCopy(both, photos / "h2.zelt", made.path() / "IMG.jpg"),
              Outcome::TargetExists);
    EXPECT_EQ(readBytes(made.path() / "IMG.jpg"), first);
}

TEST_P(DecryptedExport, VideosOfBothFormatsComeOutByteForByteBesidePhotos)
{
    cipher::SealedKeyRing ring;
    ASSERT_TRUE(ring.setCode(u"мой код 1"));
    const PhotoKeys both{keys, ring};
    std::vector<std::pair<std::string, Bytes>> expected;  // written name and bytes, in order
    int i = 0;
    for (const auto& kind : umbravue::testing::VideoSampleKinds) {
        const std::filesystem::path video = sources / kind.name;
        UMBRAVUE_MAKE_VIDEO(kind.sample, video);
        const Bytes bytes = readBytes(video);
        const std::string extension = std::filesystem::path(kind.name).extension().string();
        const std::string stem = "v" + std::to_string(++i);
        // Odd numbers take the older format and even ones are sealed, so v1 is encrypted and v2
        // sealed.
        if (i % 2 == 0)
            seal(ring, stem + ".zelt", bytes, extension);
        else
            encrypt(keys, stem + ".zelt", bytes, extension);
        expected.emplace_back(stem + extension, bytes);
    }
    const Bytes photo = photoBytes("jpeg");
    // The name v9 is free only while there are at most eight video kinds; a ninth would produce
    // the same v9.zelt.
    encrypt(keys, "v9.zelt", photo);
    expected.emplace_back("v9.jpg", photo);

    const base::OutputFolder made = exportFolderFor(out / "v1.mp4", ".mp4");
    const ExportAllResult result = exportAllPhotos(both, listOfPhotos(), made.path(), {});
    EXPECT_EQ(result.written, static_cast<int>(expected.size()));
    EXPECT_TRUE(result.passedOver.empty());
    // Compared as a plain bool, so a mismatch reports the file's name rather than the bytes of a
    // video.
    for (const auto& [name, bytes] : expected)
        EXPECT_TRUE(readBytes(made.path() / name) == bytes) << name;

    // Index 1 in expected is the second kind, v2, which is a sealed one. This repeats the check
    // for a single export.
    EXPECT_EQ(writePlainCopy(both, photos / "v2.zelt", out / "one.mov"), Outcome::Done);
    EXPECT_TRUE(readBytes(out / "one.mov") == expected[1].second);
}

TEST_P(DecryptedExport, CtrlAtTheStartLeavesTheOutputFolderEmpty)
{
    encrypt(keys, "a.zelt", photoBytes("jpeg"));
    encrypt(keys, "b.zelt", photoBytes("jpeg", 2));
    const base::OutputFolder made = exportFolderFor(out / "a", ".jpg");
    const std::filesystem::path& folder = made.path();
    Recorder stopped;
    // The very first stop question is answered yes, so the run ends before any position is told.
    // The folder itself remains, as it was obtained before the run.
    stopped.stopNow = true;
    const ExportAllResult result = exportAllPhotos(keys, listOfPhotos(), folder, stopped.hooks());
    EXPECT_TRUE(result.stopped);
    EXPECT_EQ(result.written, 0);
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    EXPECT_TRUE(namesIn(folder).empty());
    EXPECT_TRUE(stopped.positions.empty());
}

TEST_P(DecryptedExport, AListOfOneHasMaximumZero)
{
    encrypt(keys, "only.zelt", photoBytes("png"), ".png");
    Recorder one;
    const base::OutputFolder made = exportFolderFor(out / "x.png", ".png");
    const std::filesystem::path& folder = made.path();
    EXPECT_EQ(exportAllPhotos(keys, listOfPhotos(), folder, one.hooks()).written, 1);
    // The maximum is the last index, so one photo gives 1 - 1 = 0; the hook is still called once.
    EXPECT_EQ(one.maxima, std::vector<std::int64_t>{0});
}

TEST_P(DecryptedExport, UndecodableBytesEndTheRunUnlessTheyAreToBeSkipped)
{
    encrypt(keys, "a.zelt", photoBytes("jpeg"));
    encrypt(keys, "b.zelt", patternBytes(300));  // decrypts, but is no image
    encrypt(keys, "c.zelt", photoBytes("jpeg", 3));
    const base::OutputFolder made = exportFolderFor(out / "a", ".jpg");
    const std::filesystem::path& folder = made.path();
    const browse::PhotoList list = listOfPhotos();
    // The run ends at b: a is already written and c must not appear, even when several cores are
    // at work on the list.
    EXPECT_THROW(exportAllPhotos(keys, list, folder, {}), UndecodablePhoto);
    EXPECT_EQ(namesIn(folder),
              std::vector<std::string>{"a.jpg"});  // the copies written so far stay

    const ExportAllResult skipped =
        exportAllPhotos(keys, list, folder, {}, UndecodablePhotos::Skip);
    // The second run over the same list finds a.jpg taken, skips b and writes c, hence exactly
    // one.
    EXPECT_EQ(skipped.written, 1);
    EXPECT_EQ(namesIn(folder), (std::vector<std::string>{"a.jpg", "c.jpg"}));
}

// Every case runs twice, on 1 and on 4 cores. A value added here must differ from the others,
// since the suffix built from it has to be unique, as in 1Cores and 4Cores.
INSTANTIATE_TEST_SUITE_P(Cores, DecryptedExport, ::testing::Values(1, 4),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::to_string(info.param) + "Cores";
                         });

}  // namespace
}  // namespace umbravue::fileops
