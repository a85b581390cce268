/*
 * Runs lists of small files, photos and videos through runAllFiles inside a temporary folder and
 * checks the report, the files left on disk and the calls to the hooks. The fixture supplies the
 * list, the output folder, a naming function and a simple copying work; each test swaps in its own
 * work, hook or worker count where it needs one. Results are compared in list order, also with
 * several workers, so the outcome must not depend on which thread finishes first. Further tests
 * use the real compressing and moving functions, and one checks the number of encoding workers
 * under a CPU limit.
 */
#include "tools/AllFilesRun.h"

#include "tools/OutputNames.h"
#include "tools/PhotoWork.h"

#include "base/SafeOutputFile.h"
#include "imaging/ImagingTestSupport.h"

#include "../CpuAffinityLimit.h"
#include "VideoSamples.h"
#include "browse/PhotoFolderScan.h"
#include "tools/ToolMessages.h"

#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace umbravue::tools {
namespace {

// Members are initialised in the order they are declared: root is taken from dir and out from
// root, so dir must stay first. The hooks capture this and write to progress and maximum without a
// lock, which requires that they are not called from two threads at once.
struct AllFilesRunTest : ::testing::Test {
    QTemporaryDir dir;
    std::filesystem::path root = dir.path().toStdString();
    std::filesystem::path out = root / "out";
    browse::PhotoList list;
    std::vector<std::int64_t> progress;
    std::int64_t maximum = -1;
    base::LoopHooks hooks{.stopRequested = {},
                          .progressMaximum = [this](std::int64_t m) { maximum = m; },
                          .progressPosition = [this](std::int64_t p) { progress.push_back(p); }};

    void SetUp() override { std::filesystem::create_directory(out); }
    // Each file holds its own relative path as text, so an output's content tells which source won
    // its name. With create false the path is listed but no file is written.
    void add(const std::string& relative, bool create = true)
    {
        const std::filesystem::path path = root / relative;
        std::filesystem::create_directories(path.parent_path());
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the path is listed.
        if (create) std::ofstream(path) << relative;
        list.append(path.native());
    }
    static std::optional<std::filesystem::path> asJpeg(const std::filesystem::path& out,
                                                       const std::filesystem::path& source)
    {
        return outputInFolder(out, source, ".jpg");
    }
    // Writes the source's text into the target; sources named "bad*" fail, "tiny*" are
    // passed over by the work itself.
    static FileResult copyText(const std::filesystem::path& source,
                               const std::filesystem::path& target)
    {
        if (source.filename().native().starts_with("bad"))
            return FileResult::failed(QStringLiteral("не читается"));
        if (source.filename().native().starts_with("tiny"))
            return FileResult::skipped(PassReason::SizeOutOfRange);
        // Reading one line is enough for the files add() writes, which hold a path and no line
        // break.
        std::ifstream in(source);
        std::string text;
        std::getline(in, text);
        std::ofstream(target) << text;
        return FileResult::written();
    }
    // A missing file reads as an empty string, so a comparison with expected text fails instead of
    // throwing.
    std::string textOf(const std::string& name) const
    {
        std::ifstream in(out / name);
        std::string text;
        std::getline(in, text);
        return text;
    }
};

TEST_F(AllFilesRunTest, FirstOfSameNamedPhotosWinsInListOrderOnEveryWorkerCount)
{
    // The same list is built afresh for each worker count, and the expectations are shared: one
    // worker and four must give the same report. The output folder is emptied first, or the second
    // pass would find a.jpg and b.jpg already taken.
    for (const int workers : {1, 4}) {
        std::filesystem::remove_all(out);
        std::filesystem::create_directory(out);
        list.clear();
        progress.clear();
        add("a.png");
        add("a.bmp");  // same output as a.png
        add("sub/b.png");
        add("b.tif");            // same output as sub/b.png, in another folder
        add("gone.png", false);  // vanished after the scan
        add("bad.png");
        add("c.jpeg");
        add("tiny.png");
        // Occupies the output name of c.jpeg before the run; the text is checked afterwards to
        // show that the existing file was not overwritten.
        std::ofstream(out / "c.jpg") << "there before";

        const RunReport report = runAllFiles(
            list, [this](const auto& s) { return asJpeg(out, s); }, copyText, hooks, workers);

        EXPECT_EQ(report.written, 2) << workers;
        ASSERT_EQ(report.failures.size(), 1U);
        EXPECT_EQ(report.failures[0].source.filename(), "bad.png");
        EXPECT_EQ(report.failures[0].reason, QStringLiteral("не читается"));
        EXPECT_FALSE(report.stopped);
        // Every photo passed over is reported with its reason, in list order.
        const std::vector<std::pair<std::string, PassReason>> passed = {
            {"a.bmp", PassReason::NameTaken},
            {"b.tif", PassReason::NameTaken},
            {"gone.png", PassReason::FileGone},
            {"c.jpeg", PassReason::NameTaken},
            {"tiny.png", PassReason::SizeOutOfRange}};
        ASSERT_EQ(report.passedOver.size(), passed.size()) << workers;
        for (std::size_t i = 0; i < passed.size(); ++i) {
            EXPECT_EQ(report.passedOver[i].source.filename(), passed[i].first) << workers;
            EXPECT_EQ(report.passedOver[i].reason, passed[i].second) << passed[i].first;
        }
        EXPECT_EQ(textOf("a.jpg"), "a.png");
        EXPECT_EQ(textOf("b.jpg"), "sub/b.png");
        EXPECT_EQ(textOf("c.jpg"), "there before");
        // Eight entries are listed, and 7 is the index of the last one.
        EXPECT_EQ(maximum, 7);
        // Every existing photo advances the progress, in list order; the vanished one not.
        EXPECT_EQ(progress, (std::vector<std::int64_t>{0, 1, 2, 3, 5, 6, 7})) << workers;
    }
}

// Covers both treatments of videos: by default they are passed over and listed with a reason, and
// with VideoRule::LeaveOut they do not appear in the report.
TEST_F(AllFilesRunTest, VideosArePassedOverAndListedWithTheirReason)
{
    const std::filesystem::path phone = root / "phone";
    std::filesystem::create_directory(phone);
    for (const auto& kind : umbravue::testing::VideoSampleKinds)
        UMBRAVUE_MAKE_VIDEO(kind.sample, phone / kind.name);
    for (const char* name : {"IMG_1.jpg", "IMG_10.jpg"})
        imaging::testing::writeFile(
            dir, QStringLiteral("phone/") + name,
            imaging::testing::encodeWithQt(imaging::testing::quarterPhoto(), "JPEG", 90));
    std::ofstream(phone / "noise.mp4") << std::string(5000, 'z');  // no video, no photo
    browse::scanPhotoFolder(list, phone, browse::ViewerKind::Plain);
    const auto compress = [](const auto& source, const auto& target) {
        return compressPhoto(source, target, 80);
    };
    const auto named = [this](const auto& s) { return asJpeg(out, s); };

    const RunReport report = runAllFiles(list, named, compress, hooks, 2);
    EXPECT_EQ(report.written, 2);
    ASSERT_EQ(report.failures.size(), 1U);
    EXPECT_EQ(report.failures[0].source.filename(), "noise.mp4");  // tried as a photo
    // The count 8 is one failure plus seven videos. The failure comes first, then the videos in
    // list order. The reason for noise.mp4 is taken from the report itself, so the test does not
    // fix its wording.
    EXPECT_EQ(unwrittenMessage(report).toStdString(),
              "Не записано файлов: 8\n"
              "noise.mp4 — " +
                  report.failures[0].reason.toStdString() +
                  "\n"
                  "cut.mp4 — видео не обрабатывается\n"
                  "h264.mp4 — видео не обрабатывается\n"
                  "h265.mp4 — видео не обрабатывается\n"
                  "quicktime.mov — видео не обрабатывается\n"
                  "rotated.mp4 — видео не обрабатывается\n"
                  "silent.mp4 — видео не обрабатывается\n"
                  "vp9.webm — видео не обрабатывается");
    EXPECT_FALSE(std::filesystem::exists(out / "h264.jpg"));

    // Copy and move by format leave videos out like any file outside the chosen format.
    std::filesystem::remove_all(out);
    // An empty folder is needed again: the .jpg files of the first run would otherwise hold the
    // names of the two photos.
    std::filesystem::create_directory(out);
    const RunReport copied = runAllFiles(list, named, copyText, hooks, 1, VideoRule::LeaveOut);
    EXPECT_EQ(copied.written, 3);  // the photos and the file named .mp4 that holds no video
    EXPECT_TRUE(copied.passedOver.empty());
}

// The request is asked for once before each photo is handed out. Calls one to three return false
// and let p0, p1 and p2 through; the fourth returns true, so p3 is not started even though four
// workers are available. Photos already handed out are still finished and counted.
TEST_F(AllFilesRunTest, StopRequestEndsBeforeTheNextPhoto)
{
    for (int i = 0; i < 6; ++i) add("p" + std::to_string(i) + ".png");
    int asked = 0;
    hooks.stopRequested = [&asked] { return ++asked > 3; };  // held down from the fourth photo
    const RunReport report = runAllFiles(
        list, [this](const auto& s) { return asJpeg(out, s); }, copyText, hooks, 4);
    EXPECT_TRUE(report.stopped);
    EXPECT_EQ(report.written, 3);
    EXPECT_TRUE(std::filesystem::exists(out / "p2.jpg"));
    EXPECT_FALSE(std::filesystem::exists(out / "p3.jpg"));

    hooks.stopRequested = [] { return true; };  // Ctrl down at the start
    // The list still holds the six photos; emptying the folder lets is_empty below prove that the
    // second run wrote nothing.
    std::filesystem::remove_all(out);
    std::filesystem::create_directory(out);
    const RunReport none = runAllFiles(
        list, [this](const auto& s) { return asJpeg(out, s); }, copyText, hooks, 4);
    EXPECT_EQ(none.written, 0);
    EXPECT_TRUE(std::filesystem::is_empty(out));
}

TEST_F(AllFilesRunTest, WorkRunsInParallelButNeverMoreThanTheWorkers)
{
    for (int i = 0; i < 12; ++i) add("p" + std::to_string(i) + ".png");
    std::atomic<int> running = 0, most = 0;
    const WorkOnFile work = [&](const auto& source, const auto& target) {
        const int now = ++running;
        int seen = most.load();
        // Raises the recorded peak without a lock. A failed exchange reloads seen with the current
        // peak, so the loop ends once this thread has stored its number or another has stored one
        // at least as high.
        while (now > seen && !most.compare_exchange_weak(seen, now)) {
        }
        // Keeps each call running long enough for calls on other workers to overlap with it.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        --running;
        return copyText(source, target);
    };
    const RunReport report = runAllFiles(
        list, [this](const auto& s) { return asJpeg(out, s); }, work, hooks, 3);
    EXPECT_EQ(report.written, 12);
    EXPECT_LE(most.load(), 3);
}

// The tools encode on as many threads as there are CPUs the program may run on (as under
// `taskset -c 0`), not as many as the machine has.
TEST(EncodingWorkers, AreTheCpusTheProgramMayRunOn)
{
    for (const int limit : {1, 2}) {
        const cpu_test::CpuAffinityLimit limited(limit);
        // Compared with the count the limiter reports rather than with the number asked for, so
        // the test also holds where the two differ.
        EXPECT_EQ(encodingWorkers(), limited.cpus()) << limit;
    }
}

// The text of the exception becomes the reason for a.png, and the run carries on to write b.png.
TEST_F(AllFilesRunTest, AnErrorThrownByTheWorkIsAFailureOfThatPhoto)
{
    add("a.png");
    add("b.png");
    const WorkOnFile work = [](const auto& source, const auto& target) -> FileResult {
        if (source.filename() == "a.png") throw std::runtime_error("kaputt");
        return copyText(source, target);
    };
    const RunReport report = runAllFiles(
        list, [this](const auto& s) { return asJpeg(out, s); }, work, hooks, 2);
    EXPECT_EQ(report.written, 1);
    ASSERT_EQ(report.failures.size(), 1U);
    EXPECT_EQ(report.failures[0].reason, QStringLiteral("kaputt"));
}

// Guards toolsTraces while the message handler is installed.
std::mutex traceMutex;
// Global because a Qt message handler is a plain function pointer and cannot carry captured state.
QStringList toolsTraces;

void recordToolsTrace(QtMsgType, const QMessageLogContext& context, const QString& text)
{
    const std::lock_guard lock(traceMutex);  // workers trace too
    // Messages of other categories are dropped, not passed on to the previous handler, for as long
    // as this one is installed.
    if (QLatin1String(context.category) == QLatin1String("umbravue.tools")) toolsTraces << text;
}

// Asked for, a run traces how it ended and a failure of no known kind, never a photo's path.
TEST_F(AllFilesRunTest, ARunLeavesATraceWithoutPaths)
{
    add("a.png");
    add("bad.png");
    add("odd.png");
    const WorkOnFile work = [](const auto& source, const auto& target) -> FileResult {
        // An int is not a std::exception, so it has no message to report and takes the path for
        // failures of unknown kind.
        if (source.filename() == "odd.png") throw 42;
        return copyText(source, target);
    };
    QLoggingCategory::setFilterRules(QStringLiteral("umbravue.tools.info=true"));
    const QtMessageHandler previous = qInstallMessageHandler(recordToolsTrace);
    toolsTraces.clear();
    runAllFiles(
        list, [this](const auto& s) { return asJpeg(out, s); }, work, hooks, 2);
    // The handler and the rules are put back before the first ASSERT, which returns from the test
    // on failure and would leave them in force for later tests.
    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules({});

    // One trace for the thrown int and one for the end of the run. The ordinary failure of bad.png
    // leaves no trace of its own but is counted among the two failed.
    ASSERT_EQ(toolsTraces.size(), 2) << toolsTraces.join('\n').toStdString();
    EXPECT_TRUE(toolsTraces[0].contains("unknown kind")) << toolsTraces[0].toStdString();
    EXPECT_TRUE(toolsTraces[1].contains("1 written, 2 failed, 0 passed over"))
        << toolsTraces[1].toStdString();
    for (const QString& trace : toolsTraces) {
        EXPECT_FALSE(trace.contains(QString::fromStdString(root.string()))) << trace.toStdString();
        EXPECT_FALSE(trace.contains(".png")) << trace.toStdString();
    }
}

// A worker keeps the memory of its last large picture for the next photo: whatever came
// before, on however many workers, each output is byte for byte what the photo gives alone in
// fresh memory. Large photos of every JPEG kind, the larger first, and a cut-off one between.
TEST_F(AllFilesRunTest, CompressOutputsDoNotDependOnThePhotosBefore)
{
    using namespace imaging::testing;
    // An output that cannot be opened reads as empty, so a missing file shows up below as a
    // difference.
    const auto bytesOf = [](const std::filesystem::path& file) {
        QFile in(QString::fromStdString(file.native()));
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    };
    // A repeatable picture with detail everywhere, different for each seed. For seed 7 the pixel
    // at x 10, y 3 is red 70 + 39 = 109, green 30 + 7 = 37, blue 10 ^ 21 = 31.
    const auto pattern = [](int width, int height, int seed) {
        QImage image(width, height, QImage::Format_RGB32);
        for (int y = 0; y < height; ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < width; ++x)
                line[x] =
                    qRgb((x * seed + y * 13) % 256, (x * y + seed) % 256, (x ^ (y * seed)) % 256);
        }
        return image;
    };
    const QByteArray colour = encodeWithQt(pattern(2600, 1800, 7), "jpeg", 90);
    const QByteArray grey =
        encodeWithQt(pattern(2200, 1500, 3).convertToFormat(QImage::Format_Grayscale8), "jpeg", 90);
    const QByteArray cmyk = encodeCmykJpeg(pattern(1900, 1200, 5));
    const QByteArray turned = withExifOrientation(encodeWithQt(pattern(2000, 1300, 11), "jpeg"), 6);
    // Half of the colour photo's bytes: enough to begin as a JPEG, but compressing it must fail.
    const QByteArray cutOff = colour.left(colour.size() / 2);
    const std::vector<std::pair<std::string, QByteArray>> photos = {
        {"a_colour.jpg", colour}, {"b_grey.jpg", grey},     {"c_cut.jpg", cutOff},
        {"d_cmyk.jpg", cmyk},     {"e_turned.jpg", turned}, {"f_grey.jpg", grey},
        {"g_colour.jpg", colour}, {"h_cmyk.jpg", cmyk}};
    std::map<std::string, QByteArray> alone;  // each photo compressed in fresh memory
    const std::filesystem::path aloneFolder = root / "alone";
    std::filesystem::create_directory(aloneFolder);
    for (const auto& [name, bytes] : photos) {
        // Listed without creating a file, since writeFile puts the real bytes at the same path
        // next.
        add(name, false);
        writeFile(dir, QString::fromStdString(name), bytes);
        const std::filesystem::path target = aloneFolder / name;
        if (compressPhoto(root / name, target, 70).kind == FileResult::Kind::Written)
            alone[name] = bytesOf(target);
    }
    // Eight photos, seven results. Without this check a photo that failed here would be missing
    // from the map and go uncompared in the loop below.
    ASSERT_EQ(alone.size(), photos.size() - 1);  // all but the cut-off one

    for (const int workers : {1, 2}) {
        SCOPED_TRACE(workers);
        // Each worker count writes into its own folder, so the one list serves both runs without
        // names being taken.
        const std::filesystem::path folder = root / ("run" + std::to_string(workers));
        std::filesystem::create_directory(folder);
        const RunReport report = runAllFiles(
            list, [&folder](const auto& source) { return asJpeg(folder, source); },
            [](const auto& source, const auto& target) {
                return compressPhoto(source, target, 70);
            },
            hooks, workers);
        EXPECT_EQ(report.written, int(alone.size()));
        ASSERT_EQ(report.failures.size(), 1u);
        EXPECT_EQ(report.failures[0].source.filename(), "c_cut.jpg");
        // The sources already end in .jpg, so an output keeps its source's name and can be looked
        // up by it.
        for (const auto& [name, bytes] : alone)
            EXPECT_TRUE(bytesOf(folder / name) == bytes) << name << " differs from its own run";
    }
}

// A rename cannot cross file systems, so such a move has to copy and then delete. The test needs a
// second writable file system and is skipped where there is none.
TEST_F(AllFilesRunTest, MoveOntoAnotherFileSystemKeepsTheSourceUntilTheCopyIsComplete)
{
    struct stat here {
    }, shm{};
    // Both stat calls must succeed before the device numbers are compared; equal numbers mean one
    // file system, where a plain rename would do.
    if (::stat(root.c_str(), &here) != 0 || ::stat("/dev/shm", &shm) != 0 ||
        here.st_dev == shm.st_dev || ::access("/dev/shm", W_OK) != 0)
        GTEST_SKIP() << "no second writable file system (/dev/shm) beside the temporary folder";
    QTemporaryDir there(QStringLiteral("/dev/shm/umbravue-tools-XXXXXX"));
    const std::filesystem::path target = there.path().toStdString();
    add("small.jpg");
    // Well past the limit of 1000 set below, while small.jpg holds just its nine-character name
    // and fits.
    const std::string big(40000, 'b');
    std::ofstream(root / "big.jpg") << big;
    list.append((root / "big.jpg").native());

    // The disk over there fills up during the second photo. One worker: the run's own thread.
    base::seams::FailWritesAfter diskFull(1000);
    const RunReport report = runAllFiles(
        list, [&target](const auto& s) { return std::optional(outputInFolder(target, s)); },
        movePhotoFile, hooks, 1);
    EXPECT_EQ(report.written, 1);
    ASSERT_EQ(report.failures.size(), 1U);
    EXPECT_EQ(report.failures[0].source.filename(), "big.jpg");
    EXPECT_TRUE(report.failures[0].reason.endsWith(QStringLiteral(": Нет места на диске")));
    // The photo that fitted has really moved: gone here, present there.
    EXPECT_FALSE(std::filesystem::exists(root / "small.jpg"));
    EXPECT_TRUE(std::filesystem::exists(target / "small.jpg"));
    // The failed one keeps its source at full length and leaves no partial file under the target
    // name.
    EXPECT_EQ(std::filesystem::file_size(root / "big.jpg"), big.size());
    EXPECT_FALSE(std::filesystem::exists(target / "big.jpg"));
}

}  // namespace
}  // namespace umbravue::tools
