/*
 * Runs the thumbnail loaders on photos written to a temporary folder, as plain files and under two
 * encrypted formats. The expected size comes from the sheet's own fitting rule and the expected
 * colours from the test picture. A plain photo's thumbnail then serves as the reference for its
 * encrypted copies and for loads on several threads. Bad input is tried at two levels: the loaders
 * must throw an error that tells the cause, and the wrapper the sheet uses must turn such errors
 * into a null image while letting others through.
 */
#include "fileops/ThumbnailLoads.h"

#include "FileopsTestSupport.h"
#include "ImagingTestSupport.h"
#include "base/FileError.h"
#include "browse/ThumbnailSheet.h"
#include "cipher/EncryptedPhotoFile.h"
#include "imaging/PhotoEncoder.h"

#include <QBuffer>
#include <QFile>
#include <QPainter>

#include <QLoggingCategory>
#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <new>
#include <thread>

namespace umbravue::fileops {
namespace {

using namespace testing;
using imaging::testing::quarterPhoto;

// GIF goes through the program's own encoder and the other formats through Qt. A failure throws,
// because a case with empty bytes would blame the loader for a broken set-up. Quality 95 keeps
// JPEG's colour loss well inside the tolerance of colourNear.
Bytes encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    if (QByteArrayView(format) == "gif") {
        if (!imaging::encodePhoto(image, imaging::EncoderId::Gif, std::nullopt, &bytes).ok())
            throw std::logic_error("no GIF of the test photo");
    } else {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        if (!image.save(&buffer, format, 95)) throw std::logic_error("Qt cannot encode the photo");
    }
    return Bytes(bytes.begin(), bytes.end());
}

// The folder is a macro that must expand to a string literal, since it is joined to "/imaging/" at
// compile time.
Bytes fixture(const char* name)
{
    QFile file(QStringLiteral(UMBRAVUE_FIXTURES_DIR "/imaging/") + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly)) throw std::logic_error("fixture missing");
    const QByteArray bytes = file.readAll();
    return Bytes(bytes.begin(), bytes.end());
}

// Allows each channel to be off by 40, inclusive, for lossy formats and scaling: (215, 40, 0)
// still passes as red (255, 0, 0), while (214, 0, 0) does not.
bool colourNear(const QImage& image, int x, int y, QColor expected)
{
    const QColor got = image.pixelColor(x, y);
    return std::abs(got.red() - expected.red()) <= 40 &&
           std::abs(got.green() - expected.green()) <= 40 &&
           std::abs(got.blue() - expected.blue()) <= 40;
}

struct PhotoCase {
    // Both the file name the bytes are written under and the label in failure messages.
    const char* name;
    Bytes bytes;
    QSize size;     // the photo's size
    bool quarters;  // shows quarterPhoto(); else the metafiles' red rectangle on white
};

// One sample for each format, plus JPEGs and a PNG whose shapes differ: wider than high, higher
// than wide and square. The sizes are stated by hand, so the expected fit does not depend on what
// the decoder reports.
std::vector<PhotoCase> photoCases()
{
    const QImage wide = quarterPhoto(60, 40);
    return {
        {"photo.jpg", encoded(wide, "jpeg"), {60, 40}, true},
        // Larger than the box: shrunk while decoded. 4 : 3 fits to 206 × 154.5, halves to even.
        {"large.jpg", encoded(quarterPhoto(1600, 1200), "jpeg"), {1600, 1200}, true},
        {"tall.jpg", encoded(quarterPhoto(400, 600), "jpeg"), {400, 600}, true},
        {"photo.png", encoded(wide, "png"), {60, 40}, true},
        {"square.png", encoded(quarterPhoto(10, 10), "png"), {10, 10}, true},
        {"photo.bmp", encoded(wide, "bmp"), {60, 40}, true},
        {"photo.gif", encoded(wide, "gif"), {60, 40}, true},
        {"photo.tif", encoded(wide, "tiff"), {60, 40}, true},
        {"photo.ico", encoded(wide, "ico"), {60, 40}, true},
        {"rect.wmf", fixture("rect.wmf"), {96, 72}, false},
        {"rect.emf", fixture("rect.emf"), {96, 72}, false},
    };
}

// Samples points well inside each coloured area, because scaling blends the colours along the
// borders. A 206 × 137 thumbnail of the quarters is read at x = 51 and 154 and at y = 34 and 102.
void expectPicture(const QImage& thumbnail, const PhotoCase& photo)
{
    const int w = thumbnail.width(), h = thumbnail.height();
    if (photo.quarters) {
        EXPECT_TRUE(colourNear(thumbnail, w / 4, h / 4, Qt::red)) << photo.name;
        EXPECT_TRUE(colourNear(thumbnail, 3 * w / 4, h / 4, Qt::green)) << photo.name;
        EXPECT_TRUE(colourNear(thumbnail, w / 4, 3 * h / 4, Qt::blue)) << photo.name;
        EXPECT_TRUE(colourNear(thumbnail, 3 * w / 4, 3 * h / 4, Qt::white)) << photo.name;
    } else {
        // The rectangle spans (10, 20)–(60, 50) of 96 × 72.
        EXPECT_TRUE(colourNear(thumbnail, 35 * w / 96, 35 * h / 72, Qt::red)) << photo.name;
        // Multiplying before dividing matters in integers: 80 / 96 alone would be 0. At a width of
        // 206 the column is 80 * 206 / 96 = 171, to the right of the rectangle.
        EXPECT_TRUE(colourNear(thumbnail, 80 * w / 96, 60 * h / 72, Qt::white)) << photo.name;
    }
}

class ThumbnailLoads : public ::testing::Test {
protected:
    std::filesystem::path write(const std::string& name, const Bytes& bytes)
    {
        writeBytes(folder / name, bytes);
        return folder / name;
    }
    // Takes the key tables as an argument, so a test can encrypt under a code other than that of
    // keys. The "plain-" prefix keeps the source apart from a plain photo the test wrote under the
    // same name. The suffix passed is .jpg whatever the bytes hold, so thumbnails must come out
    // right without its help.
    std::filesystem::path encrypt(const cipher::KeyTables& under, const std::string& name,
                                  const Bytes& bytes)
    {
        const std::filesystem::path plain = write("plain-" + name, bytes);
        const std::filesystem::path target = folder / (name + ".zelt");
        cipher::encryptPhotoFile(under, plain, target, ".jpg");
        return target;
    }
    // Seals with the fixture's ring, so the test has to call ring.setCode first. The ending
    // differs from that of encrypt, which lets one test hold both encrypted forms of a photo side
    // by side.
    std::filesystem::path seal(const std::string& name, const Bytes& bytes)
    {
        const std::filesystem::path plain = write("plain-" + name, bytes);
        const std::filesystem::path target = folder / (name + ".sealed.zelt");
        sealFile(ring, plain, target, ".jpg");
        return target;
    }

    TempFolder folder;
    cipher::KeyTables keys = keysFor(u"мой код 1");
    // Starts with no code. The tests that seal give it the same code as keys, so that one pair of
    // the two opens either format.
    cipher::SealedKeyRing ring;
};

TEST_F(ThumbnailLoads, EveryFormatFillsItsCellsFit)
{
    for (const PhotoCase& photo : photoCases()) {
        const QImage thumbnail = loadPlainThumbnail(write(photo.name, photo.bytes).string());
        const browse::ThumbnailFit fit =
            browse::fitThumbnail(photo.size.width(), photo.size.height());
        // Stops the test on a wrong size, since the sample points of expectPicture are derived
        // from the thumbnail's own size and could still match.
        ASSERT_EQ(thumbnail.size(), QSize(fit.width, fit.height)) << photo.name;
        expectPicture(thumbnail, photo);
    }
}

TEST_F(ThumbnailLoads, EncryptedPhotoGivesThePlainOriginalsThumbnail)
{
    for (const PhotoCase& photo : photoCases()) {
        const QImage plain = loadPlainThumbnail(write(photo.name, photo.bytes).string());
        const QImage decrypted =
            loadEncryptedThumbnail(encrypt(keys, photo.name, photo.bytes).string(), keys);
        // Exact equality with no colour tolerance: encryption must give back the same bytes, and
        // decoding those must give the same pixels.
        EXPECT_EQ(decrypted, plain) << photo.name;
    }
}

TEST_F(ThumbnailLoads, SealedPhotoGivesTheSameThumbnailAsTheOlderFormat)
{
    ASSERT_TRUE(ring.setCode(u"мой код 1"));
    const PhotoKeys both{keys, ring};
    for (const PhotoCase& photo : photoCases()) {
        const QImage older =
            loadEncryptedThumbnail(encrypt(keys, photo.name, photo.bytes).string(), both);
        const QImage sealed = loadEncryptedThumbnail(seal(photo.name, photo.bytes).string(), both);
        // Two null images compare equal, so without this check the next one would pass if neither
        // format gave a picture.
        EXPECT_FALSE(sealed.isNull()) << photo.name;
        EXPECT_EQ(sealed, older) << photo.name;
    }
}

// A changed byte anywhere in a sealed photo leaves its frame empty, also one that the
// decoder would only meet after it drew the first rows; so does a ring with no code.
TEST_F(ThumbnailLoads, SealedPhotoWithAChangedByteIsNeverShown)
{
    ASSERT_TRUE(ring.setCode(u"мой код 1"));
    // A busy pattern that JPEG compresses poorly, to make the file long enough for the size check
    // below. Masking with 0xFF keeps each channel within a byte.
    QImage noise(800, 600, QImage::Format_RGB32);
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x)
            noise.setPixel(x, y, qRgb((x * 7 + y) & 0xFF, (y * 5) & 0xFF, (x ^ y) & 0xFF));
    const Bytes jpeg = encoded(noise, "jpeg");
    // Above 131072 bytes, the middle offset is at least 65536, and as many bytes or more still
    // follow it.
    ASSERT_GT(jpeg.size(), 2U * 65536);  // its middle lies before the last chunk

    const struct {
        const char* name;
        std::uint64_t offset;
        bool fromEnd;
    } cases[] = {
        {"middle", jpeg.size() / 2, false},
        {"last", 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path photo = seal(c.name, jpeg);
        // The untouched file must load first, so that the failure after the flip can be put down
        // to the changed byte alone.
        ASSERT_FALSE(loadEncryptedThumbnail(photo.string(), {keys, ring}).isNull());
        flipByte(photo, c.offset, c.fromEnd);
        try {
            loadEncryptedThumbnail(photo.string(), {keys, ring});
            ADD_FAILURE() << "a changed photo was shown";
        } catch (const EncryptedPhotoNotShown& notShown) {
            EXPECT_EQ(notShown.result(), cipher::ReadResult::Damaged);
        }
    }
    // The photo is sealed under the fixture's ring but opened with this one. The older format's
    // keys are still passed and must not make up for the missing code.
    cipher::SealedKeyRing noCode;
    EXPECT_TRUE(thumbnailOrEmptyFrame([&] {
                    return loadEncryptedThumbnail(seal("good", jpeg).string(), {keys, noCode});
                }).isNull());
}

// Each error as opening the photo reports it: the system's reason for the file, the decoder's
// for its bytes, the cipher's verdict for its header.
TEST_F(ThumbnailLoads, FailuresThrowWhatOpeningReports)
{
    const Bytes junk = patternBytes(5000, 7);
    const std::filesystem::path missing = folder / "gone.jpg";
    // A folder with a photo's name, so that the refusal has to come from what the path is and not
    // from its extension.
    const std::filesystem::path subfolder = folder / "sub.jpg";
    std::filesystem::create_directory(subfolder);
    const std::filesystem::path junkFile = write("junk.jpg", junk);
    // Encrypted under the right code, so decryption succeeds and it is the decoder that meets the
    // junk.
    const std::filesystem::path encryptedJunk = encrypt(keys, "junk", junk);
    // A valid PNG, which leaves the code as the sole reason to fail.
    const std::filesystem::path otherCode =
        encrypt(keysFor(u"another code"), "other", encoded(quarterPhoto(60, 40), "png"));
    const std::filesystem::path shortFile = write("short.zelt", Bytes(10, 1));

    // Returns the code of a FileError, or an empty code if nothing was thrown. The empty code
    // equals none of the expected ones, so a load that wrongly succeeds fails the comparison.
    // Other exception types pass through and fail the test.
    auto fileError = [](const std::function<void()>& load) -> std::error_code {
        try {
            load();
        } catch (const base::FileError& error) {
            return error.code();
        }
        return {};
    };
    // An error code, not a condition, so the comparisons below need the generic category as well
    // as the same value.
    const std::error_code noSuchFile = std::make_error_code(std::errc::no_such_file_or_directory);
    EXPECT_EQ(fileError([&] { loadPlainThumbnail(missing.string()); }), noSuchFile);
    EXPECT_EQ(fileError([&] { loadEncryptedThumbnail(missing.string(), keys); }), noSuchFile);
    EXPECT_EQ(fileError([&] { loadPlainThumbnail(subfolder.string()); }),
              make_error_code(base::FileFault::NotRegularFile));
    EXPECT_EQ(fileError([&] { loadEncryptedThumbnail(subfolder.string(), keys); }),
              make_error_code(base::FileFault::NotRegularFile));

    for (const auto& load : std::vector<std::function<void()>>{
             [&] { loadPlainThumbnail(junkFile.string()); },
             [&] { loadEncryptedThumbnail(encryptedJunk.string(), keys); }}) {
        try {
            load();
            ADD_FAILURE() << "junk bytes gave a thumbnail";
        } catch (const UndecodablePhoto& error) {
            // Looks for the message as a part of the text, so the error may say more around it.
            EXPECT_NE(std::string(error.what()).find("Формат изображения не распознан"),
                      std::string::npos)
                << error.what();
        }
    }

    for (const auto& [path, result] :
         std::vector<std::pair<std::filesystem::path, cipher::ReadResult>>{
             {otherCode, cipher::ReadResult::WrongCode},
             {shortFile, cipher::ReadResult::Damaged}}) {
        try {
            loadEncryptedThumbnail(path.string(), keys);
            ADD_FAILURE() << path << " gave a thumbnail";
        } catch (const EncryptedPhotoNotShown& error) {
            EXPECT_EQ(error.result(), result) << path;
        }
    }
}

// Global because Qt takes a plain function pointer as message handler, which cannot capture a
// local list.
QStringList fileopsTraces;

void recordFileopsTrace(QtMsgType, const QMessageLogContext& context, const QString& text)
{
    // Compares the category's text, as comparing the two char pointers would test addresses.
    // Messages of other categories are dropped while this handler is installed.
    if (QLatin1String(context.category) == QLatin1String("umbravue.fileops")) fileopsTraces << text;
}

TEST_F(ThumbnailLoads, PhotosTheSheetCannotShowGiveAnEmptyFrameAndOtherErrorsGoOn)
{
    const Bytes junk = patternBytes(5000, 7);
    const Bytes png = encoded(quarterPhoto(60, 40), "png");
    std::filesystem::create_directory(folder / "sub.jpg");
    const std::filesystem::path junkFile = write("junk.jpg", junk);
    // A PNG's signature and header chunk take 33 bytes, so these 60 are still recognised as PNG
    // but hold no whole picture.
    const std::filesystem::path cutFile = write("cut.png", Bytes(png.begin(), png.begin() + 60));
    const std::filesystem::path encryptedJunk = encrypt(keys, "junk", junk);
    const std::filesystem::path otherCode = encrypt(keysFor(u"another code"), "other", png);
    const std::filesystem::path shortFile = write("short.zelt", Bytes(10, 1));
    const std::filesystem::path good = encrypt(keys, "good", png);

    // The loads are kept as functions because they must run inside thumbnailOrEmptyFrame, where
    // their exceptions can be caught.
    const struct {
        const char* what;
        std::function<QImage()> load;
    } emptyFrames[] = {
        {"missing", [&] { return loadPlainThumbnail((folder / "gone.jpg").string()); }},
        {"a folder", [&] { return loadEncryptedThumbnail((folder / "sub.jpg").string(), keys); }},
        {"junk bytes", [&] { return loadPlainThumbnail(junkFile.string()); }},
        {"a PNG cut short", [&] { return loadPlainThumbnail(cutFile.string()); }},
        {"encrypted junk", [&] { return loadEncryptedThumbnail(encryptedJunk.string(), keys); }},
        {"another code", [&] { return loadEncryptedThumbnail(otherCode.string(), keys); }},
        {"a damaged header", [&] { return loadEncryptedThumbnail(shortFile.string(), keys); }},
    };
    // Each empty frame leaves a trace when asked for, and no trace names the photo's path.
    QLoggingCategory::setFilterRules(QStringLiteral("umbravue.fileops.info=true"));
    const QtMessageHandler previous = qInstallMessageHandler(recordFileopsTrace);
    fileopsTraces.clear();
    // EXPECT and not ASSERT: returning from here would skip the calls below that restore the
    // handler and the filter rules for later tests.
    for (const auto& c : emptyFrames) EXPECT_TRUE(thumbnailOrEmptyFrame(c.load).isNull()) << c.what;
    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules(QString());
    EXPECT_EQ(fileopsTraces.size(), std::size(emptyFrames))
        << fileopsTraces.join('\n').toStdString();
    // The photos all lie in this folder, so its name in a trace would mean that a path got in.
    for (const QString& trace : fileopsTraces)
        EXPECT_FALSE(trace.contains(QString::fromStdString(folder.path().filename().string())))
            << trace.toStdString();

    const QImage shown =
        thumbnailOrEmptyFrame([&] { return loadEncryptedThumbnail(good.string(), keys); });
    // 60 × 40 is enlarged to the width of 206, and 40 * 206 / 60 = 137.3 gives the height 137.
    EXPECT_EQ(shown.size(), QSize(206, 137));
    // Running out of memory says nothing about the photo, so it must reach the caller and not
    // become an empty frame.
    EXPECT_THROW(thumbnailOrEmptyFrame([]() -> QImage { throw std::bad_alloc(); }), std::bad_alloc);
}

// The preview loads on several threads at once: every format, loaded over and over by four
// threads together, gives the thumbnail a single load gives.
TEST_F(ThumbnailLoads, LoadsOnSeveralThreadsAtOnceAgree)
{
    // The three lists share their index: entry k is one photo's plain file, its encrypted file and
    // its expected thumbnail. They are filled before any thread starts and then only read, so the
    // threads need no lock.
    std::vector<std::filesystem::path> plain, encrypted;
    std::vector<QImage> expected;
    for (const PhotoCase& photo : photoCases()) {
        plain.push_back(write(photo.name, photo.bytes));
        encrypted.push_back(encrypt(keys, photo.name, photo.bytes));
        expected.push_back(loadPlainThumbnail(plain.back().string()));
    }
    std::vector<std::future<int>> threads;
    for (int t = 0; t < 4; ++t)
        threads.push_back(std::async(std::launch::async, [&, t] {
            int mismatches = 0;
            for (int round = 0; round < 3; ++round)
                for (std::size_t i = 0; i < plain.size(); ++i) {
                    // Each thread starts three photos after the one before it, so different
                    // formats are decoded side by side. With 11 photos, thread 3 starts at index 9
                    // and wraps to 0 at i = 2.
                    const std::size_t k = (i + std::size_t(t) * 3) % plain.size();
                    // Thread 0 loads plain, encrypted, plain over its rounds and thread 1 the
                    // reverse, so both loaders run at the same time.
                    const QImage got = (round + t) % 2
                                           ? loadEncryptedThumbnail(encrypted[k].string(), keys)
                                           : loadPlainThumbnail(plain[k].string());
                    mismatches += got != expected[k];
                }
            return mismatches;
        }));
    // get() waits for the thread and rethrows what a load threw there, so an exception fails the
    // test too.
    for (auto& thread : threads) EXPECT_EQ(thread.get(), 0);
}

}  // namespace
}  // namespace umbravue::fileops
