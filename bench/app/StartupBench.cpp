// Start-up of the program against the smallest Qt Widgets program that shows a window. Each is
// launched, the two alternating (and taking turns at going first), and timed from the launch to
// the moment the X server maps its first window. At that moment the shared objects in its
// address space are counted (/proc/PID/maps); then it is ended. One launch of each warms the
// page cache first and is not counted. Run it on a display of its own, for example
//     xvfb-run -a -s '-screen 0 1280x800x24' build/bench/app/startup_bench [ROUNDS] [--list]
// --list also names the shared objects the program has loaded and the baseline has not.
#include <xcb/xcb.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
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
constexpr int DefaultRounds = 20;

struct Side {
    const char* name;
    const char* path;
    std::vector<double> ms;
    std::set<std::string> sharedObjects;  // of the last launch
};

struct Launch {
    double ms = 0;
    std::set<std::string> sharedObjects;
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

std::string loadAverage()
{
    std::ifstream file("/proc/loadavg");
    std::string one, five, fifteen;
    file >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

// The children's environment: ours, with Qt told to use this X display.
std::vector<std::string> childEnvironment()
{
    std::vector<std::string> variables;
    for (char** variable = environ; *variable; ++variable)
        if (std::strncmp(*variable, "QT_QPA_PLATFORM=", 16) != 0) variables.emplace_back(*variable);
    variables.emplace_back("QT_QPA_PLATFORM=xcb");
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

    // Starts the program and waits until a top-level window of its own is mapped.
    std::optional<Launch> launch(const char* path, const std::vector<std::string>& environment)
    {
        std::vector<char*> envp;
        for (const std::string& variable : environment)
            envp.push_back(const_cast<char*>(variable.c_str()));
        envp.push_back(nullptr);
        char* argv[] = {const_cast<char*>(path), nullptr};

        // Their chatter (Qt's warnings) would bury the figures; a failure shows as no window.
        posix_spawn_file_actions_t quiet;
        posix_spawn_file_actions_init(&quiet);
        posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_adddup2(&quiet, 1, 2);

        const Clock::time_point start = Clock::now();
        pid_t pid = 0;
        const int spawned = posix_spawn(&pid, path, &quiet, nullptr, argv, envp.data());
        posix_spawn_file_actions_destroy(&quiet);
        if (spawned != 0) {
            std::fprintf(stderr, "cannot start %s\n", path);
            return std::nullopt;
        }
        std::optional<Launch> launch;
        if (waitForMap(pid, start + LaunchTimeout)) {
            launch.emplace();
            launch->ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            launch->sharedObjects = sharedObjectsOf(pid);
        } else {
            std::fprintf(stderr, "%s mapped no window\n", path);
        }
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        return launch;
    }

private:
    bool waitForMap(pid_t pid, Clock::time_point deadline)
    {
        pollfd watched{xcb_get_file_descriptor(connection_), POLLIN, 0};
        while (Clock::now() < deadline) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
                const bool mapped = (event->response_type & 0x7F) == XCB_MAP_NOTIFY;
                const auto* map = reinterpret_cast<xcb_map_notify_event_t*>(event);
                const bool ours =
                    mapped && !map->override_redirect && windowPid(map->window) == pid;
                std::free(event);
                if (ours) return true;
            }
            if (xcb_connection_has_error(connection_)) return false;
            if (waitpid(pid, nullptr, WNOHANG) == pid) return false;  // it ended without a window
            poll(&watched, 1, 10);
        }
        return false;
    }

    pid_t windowPid(xcb_window_t window)
    {
        std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
            xcb_get_property_reply(
                connection_,
                xcb_get_property(connection_, 0, window, pidAtom_, XCB_ATOM_CARDINAL, 0, 1),
                nullptr),
            &std::free);
        if (!reply || xcb_get_property_value_length(reply.get()) != 4) return 0;
        return pid_t(*static_cast<const uint32_t*>(xcb_get_property_value(reply.get())));
    }

    xcb_connection_t* connection_;
    xcb_window_t root_ = 0;
    xcb_atom_t pidAtom_ = 0;
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void printRow(const char* name, const std::vector<double>& values, const char* unit,
              std::size_t sharedObjects)
{
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    std::printf("%-22s %8.2f %8.2f %8.2f %-4s", name, *low, median(values), *high, unit);
    if (sharedObjects) std::printf(" %6zu", sharedObjects);
    std::printf("\n");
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
    const std::vector<std::string> environment = childEnvironment();
    Side sides[2] = {{"empty Qt window", EMPTY_WINDOW_PATH, {}, {}},
                     {"umbravue", UMBRAVUE_PROGRAM_PATH, {}, {}}};
    const std::string loadBefore = loadAverage();
    for (Side& side : sides)
        if (!watch.launch(side.path, environment)) return 1;

    std::vector<double> ratios;
    for (int round = 0; round < rounds; ++round) {
        double ms[2] = {};
        for (int turn = 0; turn < 2; ++turn) {
            const int which = (round % 2) ? 1 - turn : turn;
            std::optional<Launch> launch = watch.launch(sides[which].path, environment);
            if (!launch) return 1;
            ms[which] = launch->ms;
            sides[which].ms.push_back(launch->ms);
            sides[which].sharedObjects = std::move(launch->sharedObjects);
            usleep(100000);  // the server and the page cache settle after the ended program
        }
        ratios.push_back(ms[1] / ms[0]);
    }
    const std::string loadAfter = loadAverage();

    std::printf("launch to first window mapped, %d rounds after one warm-up launch each\n", rounds);
    std::printf("%-22s %8s %8s %8s %-4s %6s\n", "", "min", "median", "max", "", "shared objects");
    for (const Side& side : sides) printRow(side.name, side.ms, "ms", side.sharedObjects.size());
    printRow("ratio", ratios, "", 0);
    std::printf("load average before: %s, after: %s\n", loadBefore.c_str(), loadAfter.c_str());
    if (list) {
        std::printf("shared objects only the program has loaded:\n");
        for (const std::string& path : sides[1].sharedObjects)
            if (!sides[0].sharedObjects.count(path)) std::printf("  %s\n", path.c_str());
    }
    return 0;
}
