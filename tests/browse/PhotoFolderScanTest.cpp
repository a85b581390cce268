/*
 * Checks how the entries of a folder become the ordered list of photos that a viewer steps
 * through. Most tests fill a temporary folder, scan it into a PhotoList and compare the file names
 * in list order; the reordering test builds its list by hand, with no files behind it. A position
 * equal to the list's count stands for no photo, both for the current photo and for a search that
 * finds nothing. Failures are checked in their two forms: an empty result with an error code from
 * the listing, and an exception from the folder source.
 */
#include "browse/PhotoFolderScan.h"
#include "TempFolder.h"
#include "base/FileError.h"
#include "browse/Extensions.h"
#include "browse/FolderListing.h"
#include "browse/NaturalOrder.h"
#include "cipher/EncryptedPhotoFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace umbravue::browse {
namespace {

using testing::TempFolder;

// Keeps the list's order and drops the folder part, so expected values need not know where the
// temporary folder lies.
std::vector<std::string> namesOf(const PhotoList& list)
{
    std::vector<std::string> names;
    for (int i = 0; i < list.count(); ++i)
        names.push_back(std::filesystem::path(list.pathAt(i)).filename().string());
    return names;
}

// The dot belongs to the extension, so "jpg" is refused, and nothing is trimmed, so ".jpg " is
// refused too. Only ASCII letters are folded.
TEST(Extensions, PhotoExtensionsComparedAfterAsciiLowering)
{
    const struct {
        const char* extension;
        bool encryptable;
    } cases
        [] =
            {
                {".jpg", true},  {".JPG", true},    {".Jpeg", true},
                {".jfif", true}, {".TIFF", true},   {".rle", true},
                {".dib", true},  {".jpa", true},    {".jpe", true},
                {".ico", true},  {".HEIC", true},   {".avif", true},
                {".webp", true}, {".jxl", true},    {".DNG", true},
                {".cr3", true},  {".RAF", true},    {".zelt", false},
                {".svg", false}, {"jpg", false},    {".jpg ", false},
                {"", false},     {".jpgx", false},  {".ЈPG", false},  // a Cyrillic Ј is no J
                {".raw", false}, {".heics", false},
            };
    for (const auto& c : cases)
        EXPECT_EQ(isEncryptableExtension(c.extension), c.encryptable) << c.extension;
    // Pins the size of the set: adding or removing an extension fails here until this number is
    // changed with it.
    EXPECT_EQ(EncryptableExtensions.size(), 28u);
    // Encrypted copies record their extension, so every one must fit the header's field.
    for (std::string_view extension : EncryptableExtensions)
        EXPECT_TRUE(cipher::isRecordableExtension(extension)) << extension;
}

// The two viewers differ in more than the extension. Main goes by the name alone, so the folder
// album.zelt and the broken link dangling.zelt are listed. Plain also looks at what the entry is:
// folder.jpg and dangling.jpg are left out, while link.jpg, which leads to a real file, stays.
TEST(ScanPhotoFolder, EachViewerTakesItsOwnEntries)
{
    TempFolder folder;
    for (const char* name : {"b.zelt", "A.ZELT", ".hidden.zelt", ".zelt", "c.jpg", "D.PNG",
                             ".h.gif", "e.txt", "f.zelt.bak", "IMG_10.jpeg", "IMG_2.jpeg"})
        folder.touch(name);
    std::filesystem::create_directory(folder.path() / "album.zelt");
    std::filesystem::create_directory(folder.path() / "folder.jpg");
    std::filesystem::create_symlink(folder.path() / "c.jpg", folder.path() / "link.jpg");
    std::filesystem::create_symlink(folder.path() / "gone.jpg", folder.path() / "dangling.jpg");
    std::filesystem::create_symlink(folder.path() / "gone.zelt", folder.path() / "dangling.zelt");

    PhotoList main;
    scanPhotoFolder(main, folder.path(), ViewerKind::Main);
    // A bare ".zelt" is listed although std::filesystem sees no extension in such a name, so
    // path::extension() could not be used alone to choose these entries.
    EXPECT_EQ(namesOf(main), (std::vector<std::string>{".hidden.zelt", ".zelt", "A.ZELT",
                                                       "album.zelt", "b.zelt", "dangling.zelt"}));

    PhotoList plain;
    scanPhotoFolder(plain, folder.path(), ViewerKind::Plain);
    EXPECT_EQ(namesOf(plain), (std::vector<std::string>{".h.gif", "c.jpg", "D.PNG", "IMG_2.jpeg",
                                                        "IMG_10.jpeg", "link.jpg"}));
    EXPECT_EQ(plain.pathAt(0), (folder.path() / ".h.gif").native());
}

TEST(ListFolderEntries, ListsInNaturalOrder)
{
    TempFolder folder;
    // Given out of order on purpose, with quotes, a line break and bytes that are not UTF-8: a
    // name must come back from the listing byte for byte.
    std::vector<std::string> names = {"IMG_10.jpg",
                                      "img_9.jpg",
                                      "IMG_09.jpg",
                                      "b c.jpg",
                                      "Фото 2.jpg",
                                      "фото 10.jpg",
                                      "a\"quote'.jpg",
                                      "new\nline.jpg",
                                      "\xff\xfe.jpg",
                                      "photo 2024-05-17 0001.jpg",
                                      "photo 2024-05-17 001.jpg",
                                      "x.jpg"};
    for (const auto& name : names) folder.touch(name);
    // The expected order comes from naturalLess itself, so this proves that the listing agrees
    // with the comparison, not that the comparison is right.
    std::sort(names.begin(), names.end(), naturalLess);
    std::vector<std::string> listed;
    for (const auto& entry : listFolderEntries(folder.path())) listed.push_back(entry.name);
    EXPECT_EQ(listed, names);
}

TEST(ScanPhotoFolder, ListsOneThousandAndOnePhotosAndFindsTheLast)
{
    TempFolder folder;
    for (int count : {1000, 1001}) {
        // The second pass works in the same folder, so only IMG_1000.jpg is new. Digit runs sort
        // by value, which puts IMG_i.jpg at position i.
        for (int i = 0; i < count; ++i) folder.touch("IMG_" + std::to_string(i) + ".jpg");
        PhotoList list;
        scanPhotoFolder(list, folder.path(), ViewerKind::Plain);
        // Stops the test on a wrong count, since the loop below reads every position up to it.
        ASSERT_EQ(list.count(), count);
        for (int i = 0; i < count; ++i)
            ASSERT_EQ(std::filesystem::path(list.pathAt(i)).filename(),
                      "IMG_" + std::to_string(i) + ".jpg");
        const auto lastPhoto = folder.path() / ("IMG_" + std::to_string(count - 1) + ".jpg");
        EXPECT_EQ(findPhotoPosition(list, lastPhoto), count - 1);
    }
}

TEST(OrderByShownNames, NaturalOrderOfTheShownNamesKeepsTheCurrentPhoto)
{
    // Files named by hashes, each showing the name sealed inside it; the order expected is
    // the one a listing of files so named would have.
    const struct {
        const char* onDisk;
        const char* shown;
    } photos[] = {
        {"aaaa.zelt", "IMG_10.jpg"}, {"bbbb.zelt", "Ёлка.jpg"},  {"cccc.zelt", "img_2.JPG"},
        {"dddd.zelt", "ёж 7.jpg"},   {"eeee.zelt", "ёж 07.jpg"}, {"ffff.zelt", "A.jpg"},
        {"gggg.zelt", "a.jpg"},      {"hhhh.zelt", "IMG_2.jpg"}, {"iiii.zelt", "a.jpg"},
    };
    PhotoList list;
    // Sets the folder that the bare names added below are joined to, hence "/photos/bbbb.zelt"
    // further down.
    list.clear("/photos");
    std::vector<std::string> shown;
    // Both sequences are filled in step: shown[i] is the name for the list's entry i.
    for (const auto& photo : photos) {
        list.appendName(photo.onDisk);
        shown.emplace_back(photo.shown);
    }
    list.setPosition(1);  // "Ёлка.jpg"
    // The position follows the photo, not the index: bbbb.zelt moves from 1 to 8, because "ёж"
    // sorts before "ёл", and stays current.
    orderByShownNames(list, shown);

    // Letter case and runs of digits as everywhere; names equal but for case by their bytes,
    // equal names by their paths.
    EXPECT_EQ(namesOf(list), (std::vector<std::string>{"ffff.zelt", "gggg.zelt", "iiii.zelt",
                                                       "hhhh.zelt", "cccc.zelt", "aaaa.zelt",
                                                       "eeee.zelt", "dddd.zelt", "bbbb.zelt"}));
    EXPECT_EQ(list.pathAt(list.position()), "/photos/bbbb.zelt");
    EXPECT_EQ(list.count(), 9);

    // No current photo (position = count) stays none.
    list.setPosition(list.count());
    orderByShownNames(list, std::vector<std::string>(9, "same.jpg"));
    EXPECT_EQ(list.position(), 9);
    // There must be one shown name for each entry; one name for nine entries is refused.
    EXPECT_THROW(orderByShownNames(list, {"one.jpg"}), std::invalid_argument);
}

TEST(FindPhotoPosition, MatchesByteForByteOrGivesCount)
{
    TempFolder folder;
    folder.touch("Photo.zelt");
    folder.touch("other.zelt");
    PhotoList list;
    scanPhotoFolder(list, folder.path(), ViewerKind::Main);
    ASSERT_EQ(list.count(), 2);
    const struct {
        std::filesystem::path chosen;
        // Index in the sorted list, or 2, the list's count, when no path has the same text.
        int expected;
    } cases[] = {
        {folder.path() / "Photo.zelt", 1},  // natural order ignores case: other, Photo
        {folder.path() / "other.zelt", 0},
        {folder.path() / "photo.zelt", 2},             // letter case differs from the disk
        {folder.path().string() + "//Photo.zelt", 2},  // not the same text
        {folder.path() / "missing.zelt", 2},
        {"", 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(findPhotoPosition(list, c.chosen), c.expected) << c.chosen;
}

TEST(ScanPhotoFolder, FolderThatCannotBeListedGivesAnEmptyList)
{
    TempFolder folder;
    PhotoList list;
    list.append("/old/entry.zelt");
    // With one entry, position 1 means no current photo. The old entry and position are there to
    // show that a failed scan still clears the list, after which position 0 equals the count
    // again.
    list.setPosition(1);
    scanPhotoFolder(list, folder.path() / "missing", ViewerKind::Main);
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(list.last(), -1);
    EXPECT_EQ(list.position(), 0);

    std::error_code error;
    // The result is empty for a folder without entries as well, so only the error code tells the
    // two apart.
    EXPECT_TRUE(
        listFolderEntries(folder.path() / "missing", EntryFilter::AllEntries, &error).empty());
    EXPECT_EQ(error, std::errc::no_such_file_or_directory);
}

TEST(PhotoFolderSource, ListsEveryEntryInNaturalOrderAndTestsPhotoNames)
{
    TempFolder folder;
    for (const char* name : {"IMG_10.JPG", "IMG_2.jpg", ".hidden.png", "notes.txt"})
        folder.touch(name);
    std::filesystem::create_directory(folder.path() / "sub");
    const base::FolderSource source = photoFolderSource();
    // The source returns bare names and filters nothing, so notes.txt and the subfolder are
    // included; picking out the photos is left to isEncryptable, which is given a name only.
    EXPECT_EQ(source.list(folder.path()),
              (std::vector<std::filesystem::path>{".hidden.png", "IMG_2.jpg", "IMG_10.JPG",
                                                  "notes.txt", "sub"}));
    EXPECT_TRUE(source.isEncryptable("IMG_10.JPG"));
    EXPECT_FALSE(source.isEncryptable("notes.txt"));
}

TEST(PhotoFolderSource, AFolderThatCannotBeListedIsAnErrorWithItsReason)
{
    TempFolder folder;
    // A regular file passed as the folder, to get a second reason besides a missing path.
    const auto file = folder.touch("a.jpg");
    const struct {
        std::filesystem::path folder;
        std::errc reason;
    } cases[] = {
        {folder.path() / "missing", std::errc::no_such_file_or_directory},
        {file, std::errc::not_a_directory},
    };
    for (const auto& c : cases) {
        try {
            photoFolderSource().list(c.folder);
            // Reached only when list() returns without throwing; otherwise a missing exception
            // would pass unnoticed.
            ADD_FAILURE() << c.folder << " listed";
        } catch (const base::FileError& error) {
            EXPECT_EQ(error.path(), c.folder);
            EXPECT_EQ(error.code(), c.reason);
        }
    }
}

TEST(FolderListing, RootFolderEntriesHaveOneSeparator)
{
    // Writing into the real root is not for a test; its own entries show the joining.
    const auto entries = listFolderEntries("/", EntryFilter::AllEntries);
    // An empty result would let the loop below pass without checking anything.
    ASSERT_FALSE(entries.empty());
    // An entry "etc" must give "/etc", not "//etc": findPhotoPosition compares paths as text, so a
    // doubled separator would keep a photo from being found.
    for (const auto& entry : entries) EXPECT_EQ(entry.path.native(), "/" + entry.name);
}

}  // namespace
}  // namespace umbravue::browse
