// Start-up of the program, launched afresh each time on an X display and watched there (xcb).
//
// 1. The main window painted, against the smallest Qt Widgets program that shows a window (it
//    pays for no fonts) and the smallest one whose window shows one line of text (the fair
//    floor). The program is started as users start it, through its launcher, which sets its
//    malloc tunables; against it, the launcher with the tunables already in its environment
//    (it then only starts the window program: the setting's cost), and the window program
//    started directly, which runs itself again to set them. Every side ends
//    after its first window is exposed and painted (UMBRAVUE_QUIT_AFTER_FIRST_EXPOSE), and is
//    timed from its launch to its end; the time its first window is mapped is kept as well.
// 2. A 24-megapixel photo on screen, the program started with the photo against the viewers a
//    user would run instead, those of qimgv, feh, eog and ristretto that are installed: from the
//    launch until the centre of the newest window shows the photo (it is red all over, which no
//    viewer's own controls are). It says which peers it ran and which it did not find. With
//    UMBRAVUE_BENCH_COMPARED_BUILD naming another build's launcher, that build is a side too,
//    for a change's before and after in one run.
//
// The sides alternate launch by launch and take turns at going first; one launch of each warms
// the page cache and is not counted. Every ratio is taken per round, and printed with its min,
// median and max, with the load average before and after. Run it on a display of its own:
//     xvfb-run -a -s '-screen 0 1280x800x24' build/bench/app/startup_bench [ROUNDS] [--list]
// --list also names the shared objects the program has loaded and the text window has not.
#include "CameraPhoto.h"
#include "RoundSpread.h"

#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <xcb/xcb.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto LaunchTimeout = std::chrono::seconds(20);
constexpr int DefaultRounds = 11;
// What the program sets at its first start before it starts itself again.
constexpr const char* ProgramTunables =
    "GLIBC_TUNABLES=glibc.malloc.perturb=165:glibc.malloc.tcache_count=0";

struct Launch {
    double mappedMs = 0;
    double doneMs = 0;  // painted and ended, or the photo on screen
    std::set<std::string> sharedObjects;
};

enum class Until { Ended, PhotoShown };

struct Side {
    std::string name;
    std::vector<std::string> argv;
    std::vector<std::string> environment;
    std::vector<double> mappedMs, doneMs;
    std::set<std::string> sharedObjects;  // of the last launch
};

// Every mapped file whose name is a shared object's: libX.so, libX.so.6, libX.so.6.0.1.
std::set<std::string> sharedObjectsOf(pid_t pid)
{
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    std::set<std::string> found;
    std::string line;
    while (std::getline(maps, line)) {
        const auto slash = line.find('/');
        if (slash == std::string::npos) continue;
        const std::string path = line.substr(slash);
        const std::string name = path.substr(path.rfind('/') + 1);
        const auto so = name.find(".so");
        if (so != std::string::npos && (so + 3 == name.size() || name[so + 3] == '.'))
            found.insert(path);
    }
    return found;
}

// Ours, with Qt told to use this X display, and the given variables on top.
std::vector<std::string> environmentWith(const std::vector<std::string>& extra)
{
    std::vector<std::string> variables;
    const auto replaced = [&extra](const char* variable) {
        if (std::strncmp(variable, "QT_QPA_PLATFORM=", 16) == 0) return true;
        return std::any_of(extra.begin(), extra.end(), [variable](const std::string& e) {
            const std::size_t name = e.find('=') + 1;
            return std::strncmp(variable, e.c_str(), name) == 0;
        });
    };
    for (char** variable = environ; *variable; ++variable)
        if (!replaced(*variable)) variables.emplace_back(*variable);
    variables.emplace_back("QT_QPA_PLATFORM=xcb");
    variables.insert(variables.end(), extra.begin(), extra.end());
    return variables;
}

class MapWatch {
public:
    MapWatch() : connection_(xcb_connect(nullptr, nullptr))
    {
        if (xcb_connection_has_error(connection_)) return;
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &mask);
        const char name[] = "_NET_WM_PID";
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
            xcb_intern_atom_reply(connection_,
                                  xcb_intern_atom(connection_, 0, sizeof name - 1, name), nullptr),
            &std::free);
        if (reply) pidAtom_ = reply->atom;
        xcb_flush(connection_);
    }
    ~MapWatch() { xcb_disconnect(connection_); }
    MapWatch(const MapWatch&) = delete;
    MapWatch& operator=(const MapWatch&) = delete;

    bool usable() const { return !xcb_connection_has_error(connection_) && pidAtom_ != 0; }

    std::optional<Launch> launch(const Side& side, Until until)
    {
        std::vector<char*> envp, argv;
        for (const std::string& variable : side.environment)
            envp.push_back(const_cast<char*>(variable.c_str()));
        envp.push_back(nullptr);
        for (const std::string& word : side.argv) argv.push_back(const_cast<char*>(word.c_str()));
        argv.push_back(nullptr);

        // Their chatter (warnings) would bury the figures; a failure shows as no window.
        posix_spawn_file_actions_t quiet;
        posix_spawn_file_actions_init(&quiet);
        posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_adddup2(&quiet, 1, 2);

        start_ = Clock::now();
        pid_t pid = 0;
        const int spawned = posix_spawn(&pid, argv[0], &quiet, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&quiet);
        if (spawned != 0) {
            std::fprintf(stderr, "cannot start %s\n", argv[0]);
            return std::nullopt;
        }
        // The end of the child wakes the poll at once, rather than at its next timeout.
        const int pidfd = int(syscall(SYS_pidfd_open, pid, 0));
        std::optional<Launch> launch = watch(pid, pidfd, until);
        if (!launch) std::fprintf(stderr, "%s: no window or no photo shown\n", side.name.c_str());
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        if (pidfd >= 0) close(pidfd);
        return launch;
    }

private:
    double elapsedMs() const
    {
        return std::chrono::duration<double, std::milli>(Clock::now() - start_).count();
    }

    std::optional<Launch> watch(pid_t pid, int pidfd, Until until)
    {
        Launch launch;
        xcb_window_t newest = 0;
        pollfd watched[2] = {{xcb_get_file_descriptor(connection_), POLLIN, 0}, {pidfd, POLLIN, 0}};
        const Clock::time_point deadline = start_ + LaunchTimeout;
        while (Clock::now() < deadline) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
                if ((event->response_type & 0x7F) == XCB_MAP_NOTIFY) {
                    const auto* map = reinterpret_cast<xcb_map_notify_event_t*>(event);
                    if (!map->override_redirect && isOf(map->window, pid)) {
                        if (!newest) {
                            launch.mappedMs = elapsedMs();
                            launch.sharedObjects = sharedObjectsOf(pid);
                        }
                        newest = map->window;
                    }
                }
                std::free(event);
            }
            if (xcb_connection_has_error(connection_)) return std::nullopt;
            if (until == Until::PhotoShown && newest && showsThePhoto(newest)) {
                launch.doneMs = elapsedMs();
                return launch;
            }
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) {
                launch.doneMs = elapsedMs();
                const bool painted = until == Until::Ended && newest && WIFEXITED(status) &&
                                     WEXITSTATUS(status) == 0;
                if (painted) return launch;
                return std::nullopt;
            }
            // Waiting for the photo, the screen is looked at every 2 ms.
            poll(watched, pidfd >= 0 ? 2 : 1, until == Until::PhotoShown && newest ? 2 : 50);
        }
        return std::nullopt;
    }

    // A window whose owner says it is another process's is not ours; one that names none (some
    // viewers do not) is, as the display is the bench's own.
    bool isOf(xcb_window_t window, pid_t pid)
    {
        std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
            xcb_get_property_reply(
                connection_,
                xcb_get_property(connection_, 0, window, pidAtom_, XCB_ATOM_CARDINAL, 0, 1),
                nullptr),
            &std::free);
        if (!reply || xcb_get_property_value_length(reply.get()) != 4) return true;
        return pid_t(*static_cast<const uint32_t*>(xcb_get_property_value(reply.get()))) == pid;
    }

    // The 16 x 16 pixels at the window's centre, read from the screen, are on average red.
    bool showsThePhoto(xcb_window_t window)
    {
        using Geometry = std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)>;
        using Place = std::unique_ptr<xcb_translate_coordinates_reply_t, decltype(&std::free)>;
        using Image = std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)>;
        const Geometry size(
            xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr),
            &std::free);
        const Place place(
            xcb_translate_coordinates_reply(
                connection_, xcb_translate_coordinates(connection_, window, root_, 0, 0), nullptr),
            &std::free);
        if (!size || !place) return false;
        constexpr int Side = 16;
        const int x = place->dst_x + size->width / 2 - Side / 2;
        const int y = place->dst_y + size->height / 2 - Side / 2;
        const Image image(
            xcb_get_image_reply(connection_,
                                xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, root_,
                                              int16_t(std::max(0, x)), int16_t(std::max(0, y)),
                                              Side, Side, ~0U),
                                nullptr),
            &std::free);
        if (!image || xcb_get_image_data_length(image.get()) < Side * Side * 4) return false;
        const uint8_t* pixel = xcb_get_image_data(image.get());  // B, G, R, unused
        long red = 0, green = 0, blue = 0;
        for (int i = 0; i < Side * Side; ++i, pixel += 4) {
            blue += pixel[0];
            green += pixel[1];
            red += pixel[2];
        }
        constexpr long Pixels = Side * Side;
        return red >= 170 * Pixels && green <= 90 * Pixels && blue <= 90 * Pixels;
    }

    xcb_connection_t* connection_;
    xcb_window_t root_ = 0;
    xcb_atom_t pidAtom_ = 0;
    Clock::time_point start_;
};

void printRow(const std::string& name, const std::vector<double>& values, const char* unit)
{
    umbravue::bench::printSpread(name.c_str(), umbravue::bench::spreadOf(values), unit);
}

void printHeader(const char* title)
{
    std::printf("\n%s\n", title);
}

double median(const std::vector<double>& values)
{
    return umbravue::bench::spreadOf(values).median;
}

// Per round, the ratio of side `of` to side `against`.
std::vector<double> ratios(const Side& of, const Side& against)
{
    std::vector<double> result;
    for (std::size_t i = 0; i < of.doneMs.size(); ++i)
        result.push_back(of.doneMs[i] / against.doneMs[i]);
    return result;
}

// One warm-up launch of each, then the rounds; a side that fails its warm-up is left out.
bool runRounds(MapWatch& watch, std::vector<Side>& sides, Until until, int rounds)
{
    std::vector<Side> working;
    for (Side& side : sides)
        if (watch.launch(side, until))
            working.push_back(std::move(side));
        else if (until == Until::Ended)
            return false;
    sides = std::move(working);
    for (int round = 0; round < rounds; ++round) {
        for (std::size_t turn = 0; turn < sides.size(); ++turn) {
            Side& side = sides[(turn + std::size_t(round)) % sides.size()];
            std::optional<Launch> launch = watch.launch(side, until);
            if (!launch) return false;
            side.mappedMs.push_back(launch->mappedMs);
            side.doneMs.push_back(launch->doneMs);
            side.sharedObjects = std::move(launch->sharedObjects);
            usleep(100000);  // the server and the page cache settle after the ended program
        }
    }
    return true;
}

// The benches' camera-like 24-megapixel photo, turned red all over: multiplied by a pale red and
// screened with a dark one, every pixel keeps its detail with red at 170 or more and green and
// blue at 80 or less.
QString writeRedPhoto(const QTemporaryDir& folder)
{
    QImage photo = QImage::fromData(umbravue::bench::makeCameraJpeg(), "JPG")
                       .convertToFormat(QImage::Format_RGB32);
    if (photo.isNull()) return {};
    QPainter painter(&photo);
    painter.setCompositionMode(QPainter::CompositionMode_Multiply);
    painter.fillRect(photo.rect(), QColor(255, 80, 80));
    painter.setCompositionMode(QPainter::CompositionMode_Screen);
    painter.fillRect(photo.rect(), QColor(170, 0, 0));
    painter.end();
    const QString path = folder.filePath("photo.jpg");
    return photo.save(path, "JPG", 90) ? path : QString();
}

int windowPainted(MapWatch& watch, int rounds, bool list)
{
    const std::vector<std::string> painted =
        environmentWith({"UMBRAVUE_QUIT_AFTER_FIRST_EXPOSE=1"});
    std::vector<Side> sides = {
        {"empty Qt window", {EMPTY_WINDOW_PATH}, painted, {}, {}, {}},
        {"Qt window with one line of text", {TEXT_WINDOW_PATH}, painted, {}, {}, {}},
        {"umbravue", {UMBRAVUE_PROGRAM_PATH}, painted, {}, {}, {}},
        {"umbravue, tunables already set",
         {UMBRAVUE_PROGRAM_PATH},
         environmentWith({"UMBRAVUE_QUIT_AFTER_FIRST_EXPOSE=1", ProgramTunables}),
         {},
         {},
         {}},
        {"window program started directly", {UMBRAVUE_WINDOW_PROGRAM_PATH}, painted, {}, {}, {}},
    };
    const std::string loadBefore = umbravue::bench::loadAverages();
    if (!runRounds(watch, sides, Until::Ended, rounds)) return 1;
    const std::string loadAfter = umbravue::bench::loadAverages();

    printHeader("launch to first window painted (and ended)");
    for (const Side& side : sides) printRow(side.name, side.doneMs, "ms");
    printHeader("launch to first window mapped (same launches)");
    for (const Side& side : sides) printRow(side.name, side.mappedMs, "ms");
    printHeader("ratios per round, painted");
    printRow("ratio umbravue / text window (want <= 1.10)", ratios(sides[2], sides[1]), "");
    printRow("ratio umbravue / empty window", ratios(sides[2], sides[0]), "");
    printRow("ratio text window / empty window", ratios(sides[1], sides[0]), "");
    printRow("ratio umbravue / umbravue, tunables set", ratios(sides[2], sides[3]), "");
    std::vector<double> restart;
    for (std::size_t i = 0; i < sides[2].doneMs.size(); ++i)
        restart.push_back(sides[2].doneMs[i] - sides[3].doneMs[i]);
    printRow("the setting's cost, umbravue - tunables set", restart, "ms");
    printRow("ratio window program started directly / umbravue", ratios(sides[4], sides[2]), "");
    std::printf("shared objects at the first map:");
    for (const Side& side : sides)
        std::printf(" %s %zu;", side.name.c_str(), side.sharedObjects.size());
    std::printf("\nload average before: %s, after: %s\n", loadBefore.c_str(), loadAfter.c_str());
    if (list) {
        std::printf("shared objects only the program has loaded:\n");
        for (const std::string& path : sides[2].sharedObjects)
            if (!sides[1].sharedObjects.count(path)) std::printf("  %s\n", path.c_str());
    }
    return 0;
}

constexpr const char* ComparedBuild = "umbravue, compared build";

int photoOnScreen(MapWatch& watch, int rounds)
{
    const QTemporaryDir folder;
    const QString photoPath = writeRedPhoto(folder);
    if (photoPath.isEmpty()) {
        std::fprintf(stderr, "cannot write the 24-megapixel photo\n");
        return 1;
    }
    const std::string photo = photoPath.toStdString();
    const std::vector<std::string> environment = environmentWith({});
    std::vector<Side> sides = {
        {"umbravue", {UMBRAVUE_PROGRAM_PATH, photo}, environment, {}, {}, {}}};
    // Another build of the program (its launcher), for a change's before and after in one run.
    const char* compared = std::getenv("UMBRAVUE_BENCH_COMPARED_BUILD");
    if (compared && access(compared, X_OK) == 0)
        sides.push_back({ComparedBuild, {compared, photo}, environment, {}, {}, {}});
    std::string ran, absent;
    for (const char* peer : {"qimgv", "feh", "eog", "ristretto"}) {
        const std::string path = umbravue::bench::findOnPath(peer);
        if (path.empty())
            absent += std::string(" ") + peer;
        else
            sides.push_back({peer, {path, photo}, environment, {}, {}, {}});
    }
    const std::size_t found = sides.size();
    const std::string loadBefore = umbravue::bench::loadAverages();
    if (!runRounds(watch, sides, Until::PhotoShown, rounds)) return 1;
    const std::string loadAfter = umbravue::bench::loadAverages();
    if (sides.empty() || sides.front().name != "umbravue") {
        std::fprintf(stderr, "umbravue showed no photo\n");
        return 1;
    }
    const std::size_t peers = sides.size() > 1 && sides[1].name == ComparedBuild ? 2 : 1;
    for (std::size_t i = peers; i < sides.size(); ++i) ran += " " + sides[i].name;
    printHeader("launch to a 24-megapixel photo on screen");
    for (const Side& side : sides) printRow(side.name, side.doneMs, "ms");
    std::printf("peers run:%s; not installed:%s%s\n", ran.empty() ? " none" : ran.c_str(),
                absent.empty() ? " none" : absent.c_str(),
                found == sides.size() ? "" : "; some failed their warm-up and were left out");
    if (sides.size() > 1) printHeader("ratios per round, photo on screen");
    if (peers == 2) printRow("ratio umbravue / compared build", ratios(sides[0], sides[1]), "");
    if (sides.size() > peers) {
        std::size_t fastest = peers;
        for (std::size_t i = peers; i < sides.size(); ++i) {
            printRow("ratio umbravue / " + sides[i].name, ratios(sides[0], sides[i]), "");
            if (median(sides[i].doneMs) < median(sides[fastest].doneMs)) fastest = i;
        }
        printRow("ratio umbravue / fastest peer, " + sides[fastest].name + " (want <= 0.50)",
                 ratios(sides[0], sides[fastest]), "");
    }
    std::printf("load average before: %s, after: %s\n", loadBefore.c_str(), loadAfter.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    int rounds = DefaultRounds;
    bool list = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--list") == 0)
            list = true;
        else
            rounds = std::max(1, std::atoi(argv[i]));
    }
    MapWatch watch;
    if (!watch.usable()) {
        std::fprintf(stderr,
                     "startup_bench needs an X display, e.g.\n"
                     "  xvfb-run -a -s '-screen 0 1280x800x24' %s\n",
                     argv[0]);
        return 2;
    }
    std::printf("startup_bench: %d rounds after one warm-up launch of each side\n", rounds);
    const int painted = windowPainted(watch, rounds, list);
    const int photo = photoOnScreen(watch, rounds);
    return painted ? painted : photo;
}
