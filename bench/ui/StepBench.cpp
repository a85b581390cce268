// Stepping to the next photo with the Right key, as a user does, on an X display: the plain
// viewer and the main window with old-format and sealed photos against qimgv (where it is
// installed), over folders of 24-megapixel JPEGs and 12-megapixel HEICs.
//
// Every photo carries five flat squares of a colour of its own (at its centre and towards its
// corners), so the screen tells which photo is shown, and whether the whole of it is: a photo is
// on screen once all five squares show its colour in the screen's pixels. Each launch starts the
// program afresh at the folder's first photo and then, with keys sent through XTEST:
//   1. the first key, pressed as soon as the bench sees the first photo on screen: the time to
//      the next photo on screen;
//   2. five steps at human pace, one a second: key to the new photo on screen;
//   3. ten presses at 30 a second, as a held key repeats: the time to the first full picture
//      after the first of them, for each press the time until it or a later one is on screen,
//      and where the run lands (it must land on the tenth).
// The program's side is step_window_program, the program's own start with the code entered;
// it answers the longest event-loop stall (a 1 ms timer's longest gap) of steps 2 and 3.
//
// The sides alternate launch by launch and take turns at going first; one launch of each warms
// the page cache and is not counted. Ratios are taken per round against qimgv's launch in the
// same round, printed with min, median and max and the load average. Run it on a display of its
// own, pinned to two cores:
//     xvfb-run -a -s '-screen 0 1280x800x24' taskset -c 0,1 build/bench/ui/step_bench [ROUNDS]
#include "CameraPhoto.h"
#include "RoundSpread.h"

#include "cipher/CodeEntry.h"
#include "cipher/EncryptedPhotoFile.h"
#include "cipher/KeyTables.h"
#include "cipher/SealedKeyRing.h"
#include "cipher/SealedPhotoFile.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using namespace umbravue;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int FolderPhotos = 18;
constexpr int HumanSteps = 5;
constexpr int RepeatedPresses = 10;
constexpr double RepeatIntervalMs = 1000.0 / 30;
constexpr double MarkerShare = 0.06;  // a square's side, of the photo's width
constexpr std::array<std::array<double, 2>, 5> MarkerCentres = {
    {{0.5, 0.5}, {0.2, 0.2}, {0.8, 0.2}, {0.2, 0.8}, {0.8, 0.8}}};
constexpr const char* Code = "код для замеров шагов";
constexpr int DefaultRounds = 5;

double msBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

void sleepUntil(Clock::time_point when)
{
    std::this_thread::sleep_until(when);
}

// Photo i's colour: each channel 0, 128 or 255, never grey, so 24 photos tell apart.
std::array<int, 3> markerColour(int index)
{
    int n = 0;
    for (int r = 0; r < 3; ++r)
        for (int g = 0; g < 3; ++g)
            for (int b = 0; b < 3; ++b) {
                if (r == g && g == b) continue;
                if (n++ == index)
                    return {std::min(255, r * 128), std::min(255, g * 128), std::min(255, b * 128)};
            }
    std::abort();
}

// The photo whose colour this is, or -1; within `slack` of each channel.
int photoOfColour(int red, int green, int blue, int slack = 40)
{
    for (int i = 0; i < 24; ++i) {
        const auto [r, g, b] = markerColour(i);
        if (std::abs(red - r) <= slack && std::abs(green - g) <= slack &&
            std::abs(blue - b) <= slack)
            return i;
    }
    return -1;
}

void paintMarkers(QImage& photo, int index)
{
    const auto [r, g, b] = markerColour(index);
    const int side = int(photo.width() * MarkerShare);
    QPainter painter(&photo);
    for (const auto& [fx, fy] : MarkerCentres)
        painter.fillRect(int(photo.width() * fx) - side / 2, int(photo.height() * fy) - side / 2,
                         side, side, QColor(r, g, b));
}

bool run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

QString photoName(int i, const char* extension)
{
    return QString("photo_%1.%2").arg(i, 2, 10, QChar('0')).arg(extension);
}

// The folders of plain photos, made once into the build folder (x265 takes a while).
struct Format {
    const char* name;
    const char* extension;
    fs::path folder;
};

bool makePlainPhotos(const Format& format)
{
    const fs::path stamp = format.folder / "made";
    if (fs::exists(stamp)) return true;
    fs::remove_all(format.folder);
    fs::create_directories(format.folder);
    const bool heic = std::strcmp(format.extension, "heic") == 0;
    std::vector<QImage> variants;
    for (int v = 0; v < 4; ++v) {
        QImage camera =
            QImage::fromData(bench::makeCameraJpeg(v)).convertToFormat(QImage::Format_RGB32);
        if (heic)
            camera = camera.scaled(4032, 3024, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        variants.push_back(camera);
    }
    for (int i = 0; i < FolderPhotos; ++i) {
        QImage photo = variants[std::size_t(i % 4)].copy();
        paintMarkers(photo, i);
        const QString path = QString::fromStdString(
            (format.folder / photoName(i, format.extension).toStdString()).string());
        if (!heic) {
            if (!photo.save(path, "JPG", 90)) return false;
            continue;
        }
        // As a phone's: HEVC at its fastest preset, the usual quality.
        const QString png = QString::fromStdString((format.folder / "source.png").string());
        if (!photo.save(png, "PNG", 100) ||
            !run("heif-enc", {"-q", "50", "-p", "preset=ultrafast", png, "-o", path}))
            return false;
        fs::remove(png.toStdString());
    }
    std::FILE* made = std::fopen(stamp.c_str(), "w");
    if (!made) return false;
    std::fclose(made);
    return true;
}

// The old-format and sealed forms of a folder, under `into`.
void encryptFolder(const Format& format, const fs::path& into)
{
    cipher::enterCode(QString::fromUtf8(Code).toStdU16String(), cipher::programKeyTables(),
                      cipher::programSealedKeyRing());
    const auto keys = cipher::programSealedKeyRing().writingKeys(cipher::DefaultSealedParams);
    const std::string extension = std::string(".") + format.extension;
    fs::create_directories(into / "old");
    fs::create_directories(into / "sealed");
    for (int i = 0; i < FolderPhotos; ++i) {
        const fs::path source = format.folder / photoName(i, format.extension).toStdString();
        const std::string name = photoName(i, "zelt").toStdString();
        cipher::encryptPhotoFile(cipher::programKeyTables(), source, into / "old" / name,
                                 extension);
        cipher::sealPhotoFile(*keys, source, into / "sealed" / name, extension);
    }
}

// The X display: the screen's pixels, the keyboard through XTEST, and the input focus.
class TestDisplay {
public:
    TestDisplay() : connection_(xcb_connect(nullptr, nullptr))
    {
        if (xcb_connection_has_error(connection_)) return;
        const xcb_setup_t* setup = xcb_get_setup(connection_);
        const xcb_screen_t* screen = xcb_setup_roots_iterator(setup).data;
        root_ = screen->root;
        width_ = screen->width_in_pixels;
        height_ = screen->height_in_pixels;
        rightKey_ = keycodeOf(setup, 0xff53);  // XK_Right
        using Version = std::unique_ptr<xcb_test_get_version_reply_t, decltype(&std::free)>;
        const Version version(xcb_test_get_version_reply(
                                  connection_, xcb_test_get_version(connection_, 2, 1), nullptr),
                              &std::free);
        xtest_ = version != nullptr;
    }
    ~TestDisplay() { xcb_disconnect(connection_); }
    TestDisplay(const TestDisplay&) = delete;
    TestDisplay& operator=(const TestDisplay&) = delete;

    bool usable() const { return !xcb_connection_has_error(connection_) && xtest_ && rightKey_; }
    int width() const { return width_; }
    int height() const { return height_; }

    // Rows of BGRx pixels of the root window, a strip at a time.
    std::vector<uint8_t> pixels(int x, int y, int w, int h)
    {
        std::vector<uint8_t> all;
        for (int top = y; top < y + h; top += 64) {
            const int rows = std::min(64, y + h - top);
            const Image image(
                xcb_get_image_reply(connection_,
                                    xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, root_,
                                                  int16_t(x), int16_t(top), uint16_t(w),
                                                  uint16_t(rows), ~0U),
                                    nullptr),
                &std::free);
            if (!image || xcb_get_image_data_length(image.get()) < w * rows * 4) return {};
            const uint8_t* data = xcb_get_image_data(image.get());
            all.insert(all.end(), data, data + w * rows * 4);
        }
        return all;
    }

    // The photo the five points show alike (4 x 4 pixels each, asked for at once), or -1.
    int shownPhoto(const std::vector<std::array<int, 2>>& points)
    {
        std::vector<xcb_get_image_cookie_t> asked;
        for (const auto& [x, y] : points)
            asked.push_back(xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, root_,
                                          int16_t(x - 2), int16_t(y - 2), 4, 4, ~0U));
        int shown = -2;
        for (const xcb_get_image_cookie_t cookie : asked) {
            const Image image(xcb_get_image_reply(connection_, cookie, nullptr), &std::free);
            int photo = -1;
            if (image && xcb_get_image_data_length(image.get()) >= 64) {
                const uint8_t* p = xcb_get_image_data(image.get());
                int blue = 0, green = 0, red = 0;
                for (int i = 0; i < 16; ++i, p += 4) {
                    blue += p[0];
                    green += p[1];
                    red += p[2];
                }
                photo = photoOfColour(red / 16, green / 16, blue / 16);
            }
            shown = shown == -2 || shown == photo ? photo : -1;
        }
        return shown < 0 ? -1 : shown;
    }

    void pressRight()
    {
        xcb_test_fake_input(connection_, XCB_KEY_PRESS, rightKey_, XCB_CURRENT_TIME, root_, 0, 0,
                            0);
        xcb_test_fake_input(connection_, XCB_KEY_RELEASE, rightKey_, XCB_CURRENT_TIME, root_, 0, 0,
                            0);
        xcb_flush(connection_);
    }

    // Gives the input focus to the top-level window at the point, and says its size.
    std::string focusWindowAt(int x, int y)
    {
        using Place = std::unique_ptr<xcb_translate_coordinates_reply_t, decltype(&std::free)>;
        using Geometry = std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)>;
        const Place place(
            xcb_translate_coordinates_reply(
                connection_,
                xcb_translate_coordinates(connection_, root_, root_, int16_t(x), int16_t(y)),
                nullptr),
            &std::free);
        if (!place || !place->child) return "?";
        xcb_set_input_focus(connection_, XCB_INPUT_FOCUS_POINTER_ROOT, place->child,
                            XCB_CURRENT_TIME);
        const Geometry size(xcb_get_geometry_reply(
                                connection_, xcb_get_geometry(connection_, place->child), nullptr),
                            &std::free);
        xcb_flush(connection_);
        return size ? std::to_string(size->width) + " x " + std::to_string(size->height) : "?";
    }

private:
    using Image = std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)>;

    xcb_keycode_t keycodeOf(const xcb_setup_t* setup, xcb_keysym_t keysym)
    {
        const int count = setup->max_keycode - setup->min_keycode + 1;
        std::unique_ptr<xcb_get_keyboard_mapping_reply_t, decltype(&std::free)> map(
            xcb_get_keyboard_mapping_reply(
                connection_,
                xcb_get_keyboard_mapping(connection_, setup->min_keycode, uint8_t(count)), nullptr),
            &std::free);
        if (!map) return 0;
        const xcb_keysym_t* symbols = xcb_get_keyboard_mapping_keysyms(map.get());
        const int perCode = map->keysyms_per_keycode;
        for (int code = 0; code < count; ++code)
            for (int s = 0; s < perCode; ++s)
                if (symbols[code * perCode + s] == keysym)
                    return xcb_keycode_t(setup->min_keycode + code);
        return 0;
    }

    xcb_connection_t* connection_;
    xcb_window_t root_ = 0;
    int width_ = 0, height_ = 0;
    xcb_keycode_t rightKey_ = 0;
    bool xtest_ = false;
};

// Where the five squares of the first photo are on screen: the box of the pixels of its colour
// (in runs of 6, which no photo's detail makes) gives the photo's shown width and so the squares.
std::optional<std::vector<std::array<int, 2>>> findMarkers(TestDisplay& display)
{
    const int w = display.width(), h = display.height();
    const std::vector<uint8_t> screen = display.pixels(0, 0, w, h);
    if (screen.empty()) return std::nullopt;
    // Compared with the one colour only: the bench shares the two cores with the side.
    const auto [red, green, blue] = markerColour(0);
    const auto isFirst = [&](int x, int y) {
        const uint8_t* p = &screen[(std::size_t(y) * std::size_t(w) + std::size_t(x)) * 4];
        return std::abs(p[2] - red) <= 24 && std::abs(p[1] - green) <= 24 &&
               std::abs(p[0] - blue) <= 24;
    };
    int left = w, right = -1, top = h, bottom = -1;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x + 6 <= w; ++x) {
            bool run = true;
            for (int i = 0; i < 6 && run; ++i) run = isFirst(x + i, y);
            if (!run) continue;
            left = std::min(left, x);
            right = std::max(right, x + 5);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    if (right < 0) return std::nullopt;
    const double shownWidth = (right - left + 1) / (0.6 + MarkerShare);
    const int inset = int(shownWidth * MarkerShare / 2);
    const int cx = (left + right) / 2, cy = (top + bottom) / 2;
    std::vector<std::array<int, 2>> points = {{cx, cy},
                                              {left + inset, top + inset},
                                              {right - inset, top + inset},
                                              {left + inset, bottom - inset},
                                              {right - inset, bottom - inset}};
    if (inset < 3 || display.shownPhoto(points) != 0) return std::nullopt;
    return points;
}

// The cores the bench was given are the sides'; the bench itself, which reads the screen
// between the keys, moves to another core where the machine has one, so that it takes no time
// from the side it watches. Each side is started while the bench is back on the sides' cores,
// and so starts on them.
class Cores {
public:
    Cores()
    {
        CPU_ZERO(&sides_);
        CPU_ZERO(&watcher_);
        sched_getaffinity(0, sizeof sides_, &sides_);
        const long online = sysconf(_SC_NPROCESSORS_ONLN);
        for (int cpu = 0; cpu < online && cpu < CPU_SETSIZE; ++cpu)
            if (!CPU_ISSET(cpu, &sides_)) {
                CPU_SET(cpu, &watcher_);
                watcherCpu_ = cpu;
                break;
            }
        watch();
    }

    void forSides() const { sched_setaffinity(0, sizeof sides_, &sides_); }
    void watch() const
    {
        if (watcherCpu_ >= 0) sched_setaffinity(0, sizeof watcher_, &watcher_);
    }

    std::string describe() const
    {
        std::string cpus;
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
            if (CPU_ISSET(cpu, &sides_)) cpus += (cpus.empty() ? "" : ",") + std::to_string(cpu);
        return "the sides run on CPUs " + cpus + ", the bench on " +
               (watcherCpu_ >= 0 ? "CPU " + std::to_string(watcherCpu_) : "the same ones");
    }

private:
    cpu_set_t sides_, watcher_;
    int watcherCpu_ = -1;
};

Cores& cores()
{
    static Cores made;
    return made;
}

// A started side: its process, and for the program the pipes to ask it for its stalls.
class Started {
public:
    Started(const std::vector<std::string>& words, bool asksStalls)
    {
        std::vector<std::string> variables;
        for (char** v = environ; *v; ++v)
            if (std::strncmp(*v, "QT_QPA_PLATFORM=", 16) != 0) variables.emplace_back(*v);
        variables.emplace_back("QT_QPA_PLATFORM=xcb");
        std::vector<char*> envp, argv;
        for (std::string& v : variables) envp.push_back(v.data());
        envp.push_back(nullptr);
        std::vector<std::string> copy = words;
        for (std::string& w : copy) argv.push_back(w.data());
        argv.push_back(nullptr);

        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        int toChild[2] = {-1, -1}, fromChild[2] = {-1, -1};
        if (asksStalls && pipe2(toChild, O_CLOEXEC) == 0 && pipe2(fromChild, O_CLOEXEC) == 0) {
            posix_spawn_file_actions_adddup2(&files, toChild[0], 0);
            posix_spawn_file_actions_adddup2(&files, fromChild[1], 1);
        } else {
            posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
            posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
        }
        posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
        cores().forSides();
        start = Clock::now();
        if (posix_spawn(&pid_, argv[0], &files, nullptr, argv.data(), envp.data()) != 0) pid_ = 0;
        cores().watch();
        posix_spawn_file_actions_destroy(&files);
        if (toChild[0] >= 0) close(toChild[0]);
        if (fromChild[1] >= 0) close(fromChild[1]);
        ask_ = toChild[1];
        answers_ = fromChild[0];
    }
    ~Started()
    {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        if (ask_ >= 0) close(ask_);
        if (answers_ >= 0) close(answers_);
    }
    Started(const Started&) = delete;
    Started& operator=(const Started&) = delete;

    bool running() const { return pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0; }

    // The longest stall since the last question, in ms; -1 when the side does not answer.
    double longestStall()
    {
        if (ask_ < 0 || write(ask_, "\n", 1) != 1) return -1;
        std::string line;
        pollfd answer{answers_, POLLIN, 0};
        while (line.find('\n') == std::string::npos && poll(&answer, 1, 5000) > 0) {
            char got[64];
            const ssize_t n = read(answers_, got, sizeof got);
            if (n <= 0) return -1;
            line.append(got, std::size_t(n));
        }
        double ms = -1;
        return std::sscanf(line.c_str(), "gap %lf", &ms) == 1 ? ms : -1;
    }

    Clock::time_point start;

private:
    pid_t pid_ = 0;
    int ask_ = -1, answers_ = -1;
};

struct Launch {
    double firstPhotoMs = 0;   // launch to the first photo on screen
    double firstKeyMs = 0;     // the first key to the next photo on screen
    double humanMs = 0;        // median of the steps at human pace
    double repeatMs = 0;       // median over the repeated presses
    double repeatFirstMs = 0;  // the first repeated press to the first new photo on screen
    double repeatLastMs = 0;   // the last repeated press to the photo it asked for
    int shownBetween = 0;      // photos shown during the repeated presses before the last one
    double humanStallMs = -1, repeatStallMs = -1;
    std::string windowSize;
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Waits until photo `wanted` (or a later one, when `orLater`) is on screen; its time, or none.
std::optional<Clock::time_point> waitForPhoto(TestDisplay& display,
                                              const std::vector<std::array<int, 2>>& points,
                                              int wanted, Clock::time_point deadline)
{
    while (Clock::now() < deadline) {
        const Clock::time_point looked = Clock::now();
        if (display.shownPhoto(points) == wanted) return looked;
        std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
    return std::nullopt;
}

std::optional<Launch> launchAndStep(TestDisplay& display, const std::vector<std::string>& words,
                                    bool program, const char* name)
{
    const auto fail = [name](const char* what) {
        std::fprintf(stderr, "%s: %s\n", name, what);
        return std::nullopt;
    };
    Started side(words, program);
    Launch launch;
    std::optional<std::vector<std::array<int, 2>>> points;
    const Clock::time_point deadline = side.start + std::chrono::seconds(60);
    while (!points && Clock::now() < deadline && side.running()) {
        points = findMarkers(display);
        if (!points) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (!points) return fail("the first photo never came on screen");
    launch.firstPhotoMs = msBetween(side.start, Clock::now());
    launch.windowSize = display.focusWindowAt((*points)[0][0], (*points)[0][1]);

    // 1. The first key, at once.
    int photo = 0;
    Clock::time_point pressed = Clock::now();
    display.pressRight();
    auto shown = waitForPhoto(display, *points, ++photo, pressed + std::chrono::seconds(10));
    if (!shown) return fail("the first key showed no next photo");
    launch.firstKeyMs = msBetween(pressed, *shown);
    sleepUntil(pressed + std::chrono::seconds(1));

    // 2. Human pace.
    side.longestStall();
    std::vector<double> steps;
    for (int s = 0; s < HumanSteps; ++s) {
        pressed = Clock::now();
        display.pressRight();
        shown = waitForPhoto(display, *points, ++photo, pressed + std::chrono::seconds(10));
        if (!shown) return fail("a step at human pace showed no next photo");
        steps.push_back(msBetween(pressed, *shown));
        sleepUntil(pressed + std::chrono::seconds(1));
    }
    launch.humanMs = median(steps);
    launch.humanStallMs = side.longestStall();
    sleepUntil(Clock::now() + std::chrono::seconds(1));

    // 3. The key held: presses on a fixed beat, the screen watched between them.
    side.longestStall();
    const int from = photo;
    std::vector<Clock::time_point> presses;
    std::map<int, Clock::time_point> firstSeen;
    const Clock::time_point beat = Clock::now();
    const int target = from + RepeatedPresses;
    const Clock::time_point giveUp = beat + std::chrono::seconds(20);
    Clock::time_point landed{};
    while (Clock::now() < giveUp) {
        const Clock::time_point now = Clock::now();
        if (int(presses.size()) < RepeatedPresses &&
            msBetween(beat, now) >= RepeatIntervalMs * double(presses.size())) {
            presses.push_back(now);
            display.pressRight();
        }
        const int seen = display.shownPhoto(*points);
        if (seen > from && !firstSeen.contains(seen)) firstSeen[seen] = now;
        if (seen == target) {
            landed = now;
            break;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
    if (landed == Clock::time_point{}) return fail("the held key did not land on its photo");
    std::vector<double> perPress;
    for (int k = 0; k < RepeatedPresses; ++k) {
        Clock::time_point answered = landed;
        for (const auto& [seen, when] : firstSeen)
            if (seen >= from + k + 1 && when >= presses[std::size_t(k)])
                answered = std::min(answered, when);
        perPress.push_back(msBetween(presses[std::size_t(k)], answered));
    }
    Clock::time_point firstNew = landed;
    for (const auto& [seen, when] : firstSeen) firstNew = std::min(firstNew, when);
    launch.repeatFirstMs = msBetween(presses.front(), firstNew);
    launch.repeatMs = median(perPress);
    launch.repeatLastMs = perPress.back();
    launch.shownBetween = int(firstSeen.size()) - 1;
    launch.repeatStallMs = side.longestStall();
    return launch;
}

struct Side {
    std::string name;
    std::vector<std::string> words;
    bool program = true;
    std::vector<Launch> launches;
};

std::vector<double> field(const Side& side, double Launch::*member)
{
    std::vector<double> values;
    for (const Launch& launch : side.launches) values.push_back(launch.*member);
    return values;
}

void printRow(const std::string& name, const std::vector<double>& values, const char* unit)
{
    if (values.empty()) return;
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    std::printf("%-72s %8.2f %8.2f %8.2f %s\n", name.c_str(), *low, median(values), *high, unit);
}

// Per round, the ratio of the side's figure to the peer's.
std::vector<double> ratios(const Side& of, const Side& against, double Launch::*member)
{
    std::vector<double> result;
    for (std::size_t i = 0; i < of.launches.size() && i < against.launches.size(); ++i)
        result.push_back(of.launches[i].*member / against.launches[i].*member);
    return result;
}

// One warm-up launch of each side, then the rounds, the sides taking turns at going first. A
// peer that fails its warm-up is left out; the program's sides must not fail.
bool runRounds(TestDisplay& display, std::vector<Side>& sides, int rounds)
{
    std::vector<Side> working;
    for (Side& side : sides)
        if (launchAndStep(display, side.words, side.program, side.name.c_str()))
            working.push_back(std::move(side));
        else if (side.program)
            return false;
        else
            std::printf("%s failed its warm-up and is left out\n", side.name.c_str());
    sides = std::move(working);
    for (int round = 0; round < rounds; ++round)
        for (std::size_t turn = 0; turn < sides.size(); ++turn) {
            Side& side = sides[(turn + std::size_t(round)) % sides.size()];
            std::optional<Launch> launch =
                launchAndStep(display, side.words, side.program, side.name.c_str());
            if (!launch) return false;
            side.launches.push_back(*launch);
            usleep(200000);  // the server and the page cache settle after the ended program
        }
    return true;
}

void printFormat(const char* title, const std::string& format, const std::vector<Side>& sides)
{
    std::printf("\n%s\n%-72s %8s %8s %8s\n", title, "", "min", "median", "max");
    const std::pair<const char*, double Launch::*> figures[] = {
        {"launch to the first photo on screen", &Launch::firstPhotoMs},
        {"first key, at once after the first photo, to the next photo", &Launch::firstKeyMs},
        {"key to the new photo, human pace", &Launch::humanMs},
        {"key to the new photo, keys repeating (median of presses)", &Launch::repeatMs},
        {"keys repeating: first key to the first full picture", &Launch::repeatFirstMs},
        {"last repeated key to the photo it asked for", &Launch::repeatLastMs},
    };
    for (const auto& [what, member] : figures) {
        std::printf("%s (ms)\n", what);
        for (const Side& side : sides) printRow("  " + side.name, field(side, member), "ms");
    }
    std::printf("longest event-loop stall (ms, want < 20)\n");
    for (const Side& side : sides) {
        if (!side.program) continue;
        printRow("  " + side.name + ", " + format + ", human pace",
                 field(side, &Launch::humanStallMs), "ms");
        printRow("  " + side.name + ", " + format + ", keys repeating / goal 20 ms",
                 field(side, &Launch::repeatStallMs), "ms");
    }
    std::printf("photos shown before the last of %d repeated presses landed:", RepeatedPresses);
    for (const Side& side : sides) {
        std::printf(" %s", side.name.c_str());
        for (const Launch& launch : side.launches) std::printf(" %d", launch.shownBetween);
        std::printf(";");
    }
    std::printf("\nwindow sizes:");
    for (const Side& side : sides)
        if (!side.launches.empty())
            std::printf(" %s %s;", side.name.c_str(), side.launches.front().windowSize.c_str());
    std::printf("\n");
    const auto peer =
        std::find_if(sides.begin(), sides.end(), [](const Side& s) { return !s.program; });
    if (peer == sides.end()) return;
    std::printf("ratios per round against %s\n", peer->name.c_str());
    const std::pair<const char*, double Launch::*> compared[] = {
        {"human pace (want <= 0.30)", &Launch::humanMs},
        {"keys repeating (want <= 1.0)", &Launch::repeatMs},
        {"keys repeating, first full picture", &Launch::repeatFirstMs},
        {"first key after the first photo", &Launch::firstKeyMs},
    };
    for (const Side& side : sides)
        if (side.program)
            for (const auto& [what, member] : compared)
                printRow("  ratio " + side.name + " / " + peer->name + ", " + format + ", " + what,
                         ratios(side, *peer, member), "");
}

}  // namespace

int main(int argc, char** argv)
{
    // The bench's own Qt (it makes the photos) needs no display; the sides get the X one.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication application(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : DefaultRounds;
    TestDisplay display;
    if (!display.usable()) {
        std::fprintf(stderr,
                     "step_bench needs an X display with XTEST, e.g.\n"
                     "  xvfb-run -a -s '-screen 0 1280x800x24' %s\n",
                     argv[0]);
        return 2;
    }
    const std::string qimgv = bench::findOnPath("qimgv");
    std::printf("step_bench: %d rounds after one warm-up launch of each side\n", rounds);
    bench::reportPeers({"qimgv"});
    std::printf("%s\n", cores().describe().c_str());
    const Format formats[] = {
        {"JPEG", "jpg", fs::path(STEP_BENCH_CACHE) / "jpeg"},
        {"HEIC", "heic", fs::path(STEP_BENCH_CACHE) / "heic"},
    };
    const QTemporaryDir encrypted;
    int status = 0;
    for (const Format& format : formats) {
        if (!makePlainPhotos(format)) {
            std::fprintf(stderr, "cannot make the %s photos (heif-enc: libheif-examples)\n",
                         format.name);
            return 1;
        }
        const fs::path into = fs::path(encrypted.path().toStdString()) / format.extension;
        encryptFolder(format, into);
        const std::string first = photoName(0, format.extension).toStdString();
        const std::string zelt = photoName(0, "zelt").toStdString();
        std::vector<Side> sides = {
            {"plain viewer",
             {STEP_WINDOW_PROGRAM_PATH, (format.folder / first).string()},
             true,
             {}},
            {"main window, old format",
             {STEP_WINDOW_PROGRAM_PATH, "--code", Code, (into / "old" / zelt).string()},
             true,
             {}},
            {"main window, sealed",
             {STEP_WINDOW_PROGRAM_PATH, "--code", Code, (into / "sealed" / zelt).string()},
             true,
             {}},
        };
        if (!qimgv.empty())
            sides.push_back({"qimgv", {qimgv, (format.folder / first).string()}, false, {}});
        const std::string loadBefore = bench::loadAverages();
        if (!runRounds(display, sides, rounds)) {
            status = 1;
            continue;
        }
        const std::string loadAfter = bench::loadAverages();
        const std::string title =
            std::string(format.name) +
            (std::strcmp(format.extension, "heic") == 0 ? ", 12 MP (4032 x 3024)"
                                                        : ", 24 MP (6000 x 4000)") +
            ", " + std::to_string(FolderPhotos) + " photos in the folder";
        printFormat(title.c_str(), format.name, sides);
        std::printf("load average before: %s, after: %s\n", loadBefore.c_str(), loadAfter.c_str());
        std::fflush(stdout);
    }
    return status;
}
