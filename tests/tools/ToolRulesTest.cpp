/*
 * Checks the rules the tools share for naming outputs, making a run's folder, scaling, finding
 * formats and wording reports. Most tests walk a table of inputs and expected results and stream
 * the input into the failure text, so a failing row can be told from its neighbours. Names, sizes,
 * formats and messages are checked on plain values and made-up paths; only the run folder test
 * creates files, inside a temporary directory. The format tests chain two functions: a path gives
 * its own format, and that format's MIME type gives the encoder.
 */
#include "base/Folders.h"
#include "browse/Extensions.h"
#include "fileops/FileMessages.h"
#include "tools/OutputNames.h"
#include "tools/RunFolder.h"
#include "tools/ScaleRules.h"
#include "tools/ToolFormats.h"
#include "tools/ToolMessages.h"

#include "base/FileError.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fstream>

namespace umbravue::tools {
namespace {

// The source's extension is cut from the chosen name only on an exact match, letter case included,
// and then the new one is appended. From beach.png, the choice beach.png gives beach.jpg, but
// beach.PNG gives beach.PNG.jpg. A source without an extension has nothing to match, and there the
// chosen name's own extension is replaced: x.png gives x.bmp.
TEST(OutputNames, OneFileOutputKeepsOnlyTheExactSourceExtension)
{
    const struct {
        const char* chosen;
        const char* source;
        const char* extension;
        const char* expected;
    } cases[] = {
        {"/p/beach", "/s/beach.png", ".jpg", "/p/beach.jpg"},
        {"/p/beach.bmp", "/s/beach.png", ".jpg", "/p/beach.bmp.jpg"},
        {"/p/beach.PNG", "/s/beach.png", ".jpg", "/p/beach.PNG.jpg"},
        {"/p/beach.png", "/s/beach.png", ".jpg", "/p/beach.jpg"},
        {"/s/beach.jpg", "/s/beach.jpg", ".jpg", "/s/beach.jpg"},  // its own name: refused later
        {"/p.d/beach", "/s/beach.jpeg", ".png", "/p.d/beach.png"},
        {"/p/noext", "/s/noext", ".tif", "/p/noext.tif"},
        {"/p/x.png", "/s/noext", ".bmp", "/p/x.bmp"},
    };
    // native() compares the exact text. Comparing paths would go part by part and miss a doubled
    // slash.
    for (const auto& c : cases)
        EXPECT_EQ(oneFileOutput(c.chosen, c.source, c.extension).native(), c.expected) << c.chosen;
}

TEST(OutputNames, FoldersAndNamesInThem)
{
    // Only the part after the last dot of the last name goes: a.b.c gives a.b. A dot in a parent
    // such as p.d does not count.
    EXPECT_EQ(folderWithoutExtension("/p/Фото.2020").native(), "/p/Фото");
    EXPECT_EQ(folderWithoutExtension("/p.d/Сжатое фото1").native(), "/p.d/Сжатое фото1");
    EXPECT_EQ(folderWithoutExtension("/p/a.b.c").native(), "/p/a.b");

    // Unlike oneFileOutput, this replaces the source's last extension whatever its letter case, so
    // a.b.JPEG gives a.b.jpg.
    const struct {
        const char* source;
        const char* extension;
        const char* expected;
    } cases[] = {
        {"/s/a.png", ".jpg", "/out/a.jpg"},
        {"/s/a.bmp", ".jpg", "/out/a.jpg"},  // same output as a.png: the first one wins
        {"/s/a.b.JPEG", ".jpg", "/out/a.b.jpg"},
        {"/s/noext", ".png", "/out/noext.png"},
        {"/s/a.tiff", "", "/out/a.tiff"},  // no new extension: the name stays
    };
    for (const auto& c : cases)
        EXPECT_EQ(outputInFolder("/out", c.source, c.extension).native(), c.expected) << c.source;
    // The root already ends in a slash, so joining must not add a second one.
    EXPECT_EQ(outputInFolder("/", "/s/a.png", ".jpg").native(), "/a.jpg");
}

TEST(RunFolder, MadeOnlyUnderAFreeNameAndRemovedOnlyWhenEmpty)
{
    QTemporaryDir dir;
    const std::filesystem::path root = dir.path().toStdString();
    const std::filesystem::path folder = root / "Фото";
    // A taken name is reported by the return value, which tells a folder from a file, while a
    // missing parent is thrown. The steps build on each other: the second call meets the folder
    // made by the first.
    EXPECT_EQ(startRunFolder(folder), FolderStart::Created);
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    EXPECT_EQ(startRunFolder(folder), FolderStart::FolderExists);
    std::ofstream(root / "file.jpg") << "x";
    EXPECT_EQ(startRunFolder(root / "file.jpg"), FolderStart::FileExists);
    EXPECT_THROW(startRunFolder(root / "missing" / "inner"), base::FileError);

    std::ofstream(folder / "a.jpg") << "x";
    {
        // The object acts when it leaves its scope, hence the inner braces. With a.jpg still
        // inside, the folder has to stay, so ending a run does not delete what it wrote.
        const auto run = base::OutputFolder::madeByCommand(folder);
    }
    EXPECT_TRUE(std::filesystem::exists(folder / "a.jpg"));
    std::filesystem::remove(folder / "a.jpg");
    {
        // The folder is empty now, so the same step removes it.
        const auto run = base::OutputFolder::madeByCommand(folder);
    }
    EXPECT_FALSE(std::filesystem::exists(folder));
}

TEST(ScaleRules, ProportionalFieldsRoundHalvesToEven)
{
    // typedWidth tells which field was typed, and so which function fills the other one. There are
    // three kinds of answer: a number, an empty text that clears the other field, and nullopt for
    // text that is not a whole number.
    const struct {
        QSize photo;
        bool typedWidth;
        const char* typed;
        std::optional<QString> other;
    } cases[] = {
        {{3000, 2000}, true, "1500", QStringLiteral("1000")},
        {{300, 200}, false, "3", QStringLiteral("4")},                   // 4.5 gives 4
        {{300, 200}, false, "5", QStringLiteral("8")},                   // 7.5 gives 8
        {{300, 200}, true, "3", QStringLiteral("2")},                    // 2 exactly
        {{200, 100}, true, "5", QStringLiteral("2")},                    // 2.5 gives 2
        {{200, 100}, true, "7", QStringLiteral("4")},                    // 3.5 gives 4
        {{300, 200}, true, "", QString()},                               // empty clears the other
        {{300, 200}, true, "12345678901", QStringLiteral("823045260")},  // first 10 only
        {{300, 200}, true, "1a", std::nullopt},                          // no whole number
    };
    for (const auto& c : cases) {
        // aspectRatio gives an empty optional for a photo with zero height, as checked below the
        // loop. It can be dereferenced here because the photos in the table have nonzero sides.
        const double ratio = *aspectRatio(c.photo);
        const auto other =
            c.typedWidth ? heightForWidth(c.typed, ratio) : widthForHeight(c.typed, ratio);
        EXPECT_EQ(other, c.other) << c.typed;
    }
    EXPECT_FALSE(aspectRatio({0, 0}));
    EXPECT_FALSE(aspectRatio({100, 0}));
}

TEST(ScaleRules, SizeLimitsOfTheRunAndOfThePreview)
{
    // Both limits are inclusive. The lower one is 10 for either maximum, while the caller passes
    // the upper one: 100000 is too large for MaxTypedSide but fits MaxPreviewSide.
    const struct {
        long long width, height, maximum;
        SizeCheck expected;
    } cases[] = {
        {9, 500, MaxTypedSide, SizeCheck::TooSmall},
        {10, 10, MaxTypedSide, SizeCheck::Fits},
        {99999, 500, MaxTypedSide, SizeCheck::Fits},
        {100000, 500, MaxTypedSide, SizeCheck::TooLarge},
        {100000, 500, MaxPreviewSide, SizeCheck::Fits},
        {100001, 500, MaxPreviewSide, SizeCheck::TooLarge},
        {9, 100001, MaxTypedSide, SizeCheck::TooSmall},  // too small is said first
    };
    for (const auto& c : cases)
        EXPECT_EQ(checkSize(c.width, c.height, c.maximum), c.expected)
            << c.width << "x" << c.height;
}

TEST(ScaleRules, FactorFromItsTwoFields)
{
    // The fields are the digits before and after the decimal point, so "2" and "5" make 2.5. An
    // empty field counts as zero, and two empty fields are Zero, not an error. A sign, space or
    // letter gives NotANumber, with the value left at 0.
    const struct {
        const char* whole;
        const char* fraction;
        Factor::Kind kind;
        double value;
    } cases[] = {
        {"2", "5", Factor::Kind::Number, 2.5},
        {"", "5", Factor::Kind::Number, 0.5},
        {"4", "", Factor::Kind::Number, 4.0},
        {"0", "", Factor::Kind::Zero, 0.0},
        {"", "", Factor::Kind::Zero, 0.0},
        {"0", "000", Factor::Kind::Zero, 0.0},
        {"2a", "", Factor::Kind::NotANumber, 0.0},
        {"-2", "", Factor::Kind::NotANumber, 0.0},
        {" 2", "", Factor::Kind::NotANumber, 0.0},
        {"9999999", "9999999", Factor::Kind::Number, 9999999.9999999},
    };
    for (const auto& c : cases) {
        const Factor factor = readFactor(c.whole, c.fraction);
        EXPECT_EQ(factor.kind, c.kind) << c.whole << "," << c.fraction;
        // The nearly equal comparison allows for the last bits of a decimal such as
        // 9999999.9999999, which a double cannot hold exactly.
        EXPECT_DOUBLE_EQ(factor.value, c.value) << c.whole << "," << c.fraction;
    }
    // Where readFactor refuses a stray character, digitsOnly drops it and keeps the digits in
    // order.
    EXPECT_EQ(digitsOnly(QStringLiteral(" 1a-2,3")), QStringLiteral("123"));
}

TEST(ScaleRules, ReducedSizes)
{
    // Each side is divided by the factor and rounded on its own, halves to even. The results are
    // long long because a tiny factor passes the 32-bit range: 3000 / 1e-7 is 30000000000. No
    // limit is applied here; that is left to checkSize.
    const struct {
        QSize photo;
        double factor;
        long long width, height;
    } cases[] = {
        {{1001, 1000}, 2.5, 400, 400},  // 400.4 and 400
        {{300, 200}, 0.5, 600, 400},    // a factor below 1 enlarges
        {{1000, 700}, 4.0, 250, 175},
        {{5, 5}, 2.0, 2, 2},                             // 2.5 gives 2
        {{50000, 100}, 0.5, 100000, 200},                // passes the preview, not a run
        {{3000, 2000}, 1e-7, 30000000000, 20000000000},  // far beyond, without overflow
    };
    for (const auto& c : cases) {
        const ScaledSize size = reducedSize(c.photo, c.factor);
        EXPECT_EQ(size.width, c.width) << c.factor;
        EXPECT_EQ(size.height, c.height) << c.factor;
    }
}

TEST(ToolFormats, GroupsAndOwnFormats)
{
    const auto groups = formatGroups();
    // A wrong count must end the test, because the lines below index into groups.
    ASSERT_EQ(groups.size(), 8U);
    EXPECT_TRUE(groups[1].contains("/s/a.JPEG"));
    EXPECT_TRUE(groups[1].contains("/s/b.jfif"));
    EXPECT_FALSE(groups[1].contains("/s/c.jpa"));
    EXPECT_TRUE(groups[0].contains("/s/d.RLE"));
    for (const FormatGroup& group : groups) EXPECT_FALSE(group.contains("/s/e.jpa"));

    // An empty mimeType marks a format that is known but cannot be written, such as .ico. That
    // differs from .jpa, which has no format at all.
    EXPECT_EQ(ownFormat("/s/a.jpeg")->canonical, "jpg");
    EXPECT_EQ(ownFormat("/s/a.TIFF")->mimeType, "image/tiff");
    EXPECT_EQ(ownFormat("/s/a.ico")->mimeType, "");
    EXPECT_FALSE(ownFormat("/s/a.jpa"));
    EXPECT_EQ(encoderFor(""), imaging::EncoderId::None);
    EXPECT_EQ(encoderFor("image/png"), imaging::EncoderId::Png);
    EXPECT_EQ(encoderFor(ownFormat("/s/a.WebP")->mimeType), imaging::EncoderId::Webp);
}

// A tool that keeps a photo's own format passes no listed photo over in silence: each has a
// row, and those that cannot be written fail with the no-encoder reason. Only ".jpa" is left.
TEST(ToolFormats, EveryListedPhotoHasItsOwnFormatButJpa)
{
    // The extensions come from the browser's own list, so one added there without a format fails
    // here.
    for (const std::string_view extension : browse::EncryptableExtensions) {
        const std::filesystem::path photo = "/s/a" + std::string(extension);
        SCOPED_TRACE(photo.native());
        if (extension == ".jpa") {
            EXPECT_FALSE(ownFormat(photo));
            continue;
        }
        // The lines below dereference the result, so a missing format has to stop the test first.
        ASSERT_TRUE(ownFormat(photo));
        EXPECT_FALSE(ownFormat(photo)->canonical.isEmpty());
        // This works in both directions: a format without a MIME type must have no encoder, and a
        // MIME type that encoderFor does not know fails too.
        EXPECT_EQ(encoderFor(ownFormat(photo)->mimeType) == imaging::EncoderId::None,
                  ownFormat(photo)->mimeType.isEmpty());
    }
    for (const char* readOnly : {"/s/a.heic", "/s/a.AVIF", "/s/a.jxl", "/s/a.dng", "/s/a.cr3"})
        EXPECT_EQ(encoderFor(ownFormat(readOnly)->mimeType), imaging::EncoderId::None) << readOnly;
}

TEST(ToolMessages, ConvertMessagesAndTheListOfPhotosNotWritten)
{
    EXPECT_EQ(notConvertedMessage("png"), "Этот файл не преобразуются в формат png типа");
    EXPECT_EQ(noneConvertedMessage("jpg"), "Эти файлы не преобразуются в форматjpgтипа");
    // The path is cut to its file name, which follows on a second line with the reason.
    EXPECT_EQ(oneFileFailureMessage("Этот файл не масштабируется", {"/s/a.png", "причина"}),
              "Этот файл не масштабируется\na.png — причина");
    EXPECT_EQ(ZeroFactorMessage, std::string_view("Число равно нулю"));

    // The count adds failures and photos passed over, here 1 + 3 = 4, and leaves out the written
    // ones. With nothing unwritten the text is empty.
    const struct {
        RunReport report;
        QString text;
    } cases[] = {
        {{.written = 3}, ""},
        {{.failures = {{"/s/bad.png", "причина"}}}, "Не записано файлов: 1\nbad.png — причина"},
        // Failures first, then the photos passed over, each in list order.
        {{.written = 2,
          .failures = {{"/s/bad.png", "причина"}},
          .passedOver = {{"/s/a.png", PassReason::NameTaken},
                         {"/s/gone.png", PassReason::FileGone},
                         {"/s/mini.png", PassReason::SizeOutOfRange}}},
         "Не записано файлов: 4\nbad.png — причина\na.png — пропущено: имя занято\n"
         "gone.png — пропущено: файла нет\nmini.png — пропущено: размер вне пределов"},
    };
    for (const auto& c : cases) EXPECT_EQ(unwrittenMessage(c.report), c.text);

    RunReport many;
    // This makes 16 failures, one more than the list shows. With the two photos passed over, 18
    // were not written: f0 to f14 are named, and the other 3 are f15, p and q. The limit thus
    // covers both lists together, and the expected texts must change with MaxListedFiles.
    for (int i = 0; i < fileops::MaxListedFiles + 1; ++i)
        many.failures.push_back({"/s/f" + std::to_string(i) + ".png", QStringLiteral("причина")});
    many.passedOver.push_back({"/s/p.png", PassReason::NameTaken});
    many.passedOver.push_back({"/s/q.png", PassReason::NameTaken});
    const QString text = unwrittenMessage(many);
    EXPECT_TRUE(text.startsWith(QStringLiteral("Не записано файлов: 18\nf0.png — причина")));
    EXPECT_TRUE(text.endsWith(QStringLiteral("\nf14.png — причина\nи ещё 3")));
    EXPECT_FALSE(text.contains(QStringLiteral("f15.png")));
}

}  // namespace
}  // namespace umbravue::tools
