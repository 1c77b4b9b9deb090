// The real executable started as the operator starts it, on an X server of the test's
// own: which windows it maps, how it answers a close, and its exit code.
//
// What is seen on the X server is the proof: the test watches every top-level window
// that gets mapped from before the program starts until it has ended. A failed start
// maps the start-up failure report and nothing else; closing that box ends the program
// with exit code 1. A good start maps the main window; closing it ends with 0.

#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/select.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "database/credentials.h"
#include "support/child_process.h"
#include "support/firebird_tools.h"
#include "support/temp_dir.h"

// Last: its macros (None, Bool, Status...) would clash with the headers above.
#include <X11/Xlib.h>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Only a bound against a hung program, never a measure of speed.
constexpr auto kPatience = std::chrono::seconds(60);

const fs::path kClientLibrary = "/usr/lib/x86_64-linux-gnu/libfbclient.so.2";

std::optional<fs::path> findProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string folders = path != nullptr ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= folders.size()) {
        const size_t end = std::min(folders.find(':', start), folders.size());
        const fs::path candidate = fs::path(folders.substr(start, end - start)) / name;
        if (::access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
        start = end + 1;
    }
    return std::nullopt;
}

// A child process with its output sent to a file; killed if still running at the end.
class Child {
public:
    // Descriptors opened without close-on-exec are inherited as they are.
    Child(std::vector<std::string> args, std::vector<std::string> environment,
          const fs::path& output) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                         0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        // The stop signals that this test program blocks are not blocked in the child:
        // the X server ends on SIGTERM.
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t none;
        sigemptyset(&none);
        posix_spawnattr_setsigmask(&attributes, &none);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
        std::vector<char*> argv = testing_support::execPointers(args);
        std::vector<char*> envp = testing_support::execPointers(environment);
        const int error =
            posix_spawnp(&pid_, argv[0], &actions, &attributes, argv.data(), envp.data());
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
        if (error != 0) {
            throw std::runtime_error("cannot start " + args[0]);
        }
    }
    ~Child() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    // The exit status once the process has ended, without waiting.
    std::optional<int> poll() {
        if (pid_ <= 0) {
            return status_;
        }
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        return status_;
    }
    void signal(int number) {
        if (pid_ > 0) {
            ::kill(pid_, number);
        }
    }
    void terminate() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            int status = 0;
            ::waitpid(pid_, &status, 0);
            pid_ = -1;
        }
    }

private:
    pid_t pid_ = -1;
    std::optional<int> status_;
};

// The few Xlib calls the test needs, taken from the library at run time: the test
// program is not linked with it.
struct Xlib {
    void* handle = ::dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    template <typename F>
    F get(const char* name) const {
        return handle == nullptr ? nullptr : reinterpret_cast<F>(::dlsym(handle, name));
    }
    decltype(&XOpenDisplay) openDisplay = get<decltype(&XOpenDisplay)>("XOpenDisplay");
    decltype(&XCloseDisplay) closeDisplay = get<decltype(&XCloseDisplay)>("XCloseDisplay");
    decltype(&XSetErrorHandler) setErrorHandler =
        get<decltype(&XSetErrorHandler)>("XSetErrorHandler");
    decltype(&XDefaultRootWindow) defaultRootWindow =
        get<decltype(&XDefaultRootWindow)>("XDefaultRootWindow");
    decltype(&XSelectInput) selectInput = get<decltype(&XSelectInput)>("XSelectInput");
    decltype(&XConnectionNumber) connectionNumber =
        get<decltype(&XConnectionNumber)>("XConnectionNumber");
    decltype(&XPending) pending = get<decltype(&XPending)>("XPending");
    decltype(&XNextEvent) nextEvent = get<decltype(&XNextEvent)>("XNextEvent");
    decltype(&XFetchName) fetchName = get<decltype(&XFetchName)>("XFetchName");
    decltype(&XFree) free = get<decltype(&XFree)>("XFree");
    decltype(&XGetWindowAttributes) getWindowAttributes =
        get<decltype(&XGetWindowAttributes)>("XGetWindowAttributes");
    decltype(&XInternAtom) internAtom = get<decltype(&XInternAtom)>("XInternAtom");
    decltype(&XSendEvent) sendEvent = get<decltype(&XSendEvent)>("XSendEvent");
    decltype(&XFlush) flush = get<decltype(&XFlush)>("XFlush");
    decltype(&XSync) sync = get<decltype(&XSync)>("XSync");

    bool complete() const {
        return openDisplay && closeDisplay && setErrorHandler && defaultRootWindow && selectInput &&
               connectionNumber && pending && nextEvent && fetchName && free &&
               getWindowAttributes && internAtom && sendEvent && flush && sync;
    }
};

// A window mapped on the screen while the program ran.
struct MappedWindow {
    Window id;
    std::string title;
    int x, y, width, height;
};

// Xvfb on a display number it picks itself, stopped with the object.
class XServer {
public:
    XServer(const Xlib& x, const fs::path& folder) : x_(x) {
        int fds[2];
        if (::pipe(fds) != 0) {
            throw std::runtime_error("pipe");
        }
        server_.emplace(
            std::vector<std::string>{"Xvfb", "-displayfd", std::to_string(fds[1]), "-nolisten",
                                     "tcp", "-ac", "-screen", "0", "1280x800x24"},
            testing_support::environmentWith({}), folder / "xvfb.log");
        ::close(fds[1]);
        std::string number;
        char c = 0;
        while (::read(fds[0], &c, 1) == 1 && c != '\n') {
            number += c;
        }
        ::close(fds[0]);
        if (number.empty()) {
            throw std::runtime_error("Xvfb did not start");
        }
        name_ = ":" + number;
        display_ = x_.openDisplay(name_.c_str());
        if (display_ == nullptr) {
            throw std::runtime_error("cannot open display " + name_);
        }
        // A window may be gone by the time it is asked about.
        x_.setErrorHandler([](Display*, XErrorEvent*) { return 0; });
        x_.selectInput(display_, x_.defaultRootWindow(display_), SubstructureNotifyMask);
        x_.sync(display_, False);
    }
    ~XServer() {
        if (display_ != nullptr) {
            x_.closeDisplay(display_);
        }
        server_->terminate();
    }
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    const std::string& name() const { return name_; }

    // Takes the events that arrived, or waits for some up to a short while; records
    // every top-level window mapped.
    void takeEvents(std::vector<MappedWindow>& mapped) {
        if (x_.pending(display_) == 0) {
            const int fd = x_.connectionNumber(display_);
            fd_set read;
            FD_ZERO(&read);
            FD_SET(fd, &read);
            timeval wait{0, 50000};
            ::select(fd + 1, &read, nullptr, nullptr, &wait);
        }
        while (x_.pending(display_) > 0) {
            XEvent event;
            x_.nextEvent(display_, &event);
            if (event.type == MapNotify) {
                mapped.push_back(describe(event.xmap.window));
            }
        }
    }

    // Asks a window to close, as a window manager's close box does.
    void close(Window window) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = x_.internAtom(display_, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] =
            static_cast<long>(x_.internAtom(display_, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        x_.sendEvent(display_, window, False, NoEventMask, &event);
        x_.flush(display_);
    }

private:
    MappedWindow describe(Window window) {
        MappedWindow result{window, {}, 0, 0, 0, 0};
        char* title = nullptr;
        if (x_.fetchName(display_, window, &title) != 0 && title != nullptr) {
            result.title = title;
            x_.free(title);
        }
        XWindowAttributes attributes{};
        if (x_.getWindowAttributes(display_, window, &attributes) != 0) {
            result = {window,       result.title,     attributes.x,
                      attributes.y, attributes.width, attributes.height};
        }
        return result;
    }

    const Xlib& x_;
    std::optional<Child> server_;
    std::string name_;
    Display* display_ = nullptr;
};

struct StartCase {
    const char* name;
    bool needsRoot;
    // Returns the command that starts the program, given a scratch folder.
    std::function<std::vector<std::string>(const fs::path&)> command;
    const char* windowTitle;
    int exitCode;
    // Ended by SIGTERM once its window is mapped, not by the window's close.
    bool endedBySignal = false;
};

void PrintTo(const StartCase& c, std::ostream* out) {
    *out << c.name;
}

fs::path builtProgram() {
    return fs::path(PROJECT1_BINARY_DIR) / "Project1";
}

class ProgramStart : public testing::TestWithParam<StartCase> {};

TEST_P(ProgramStart, MapsOnlyItsWindowAndEndsWithItsExitCode) {
    const StartCase& c = GetParam();
    if (c.needsRoot && ::geteuid() != 0) {
        GTEST_SKIP() << "needs root for a private mount namespace";
    }
    if (c.needsRoot && !findProgram("unshare")) {
        GTEST_SKIP() << "unshare is missing";
    }
    if (c.needsRoot &&
        (!fs::exists(kClientLibrary) || std::system("unshare -m true >/dev/null 2>&1") != 0)) {
        GTEST_SKIP() << "no private mount namespace here, or no " << kClientLibrary;
    }
    if (!findProgram("Xvfb")) {
        GTEST_SKIP() << "Xvfb is missing (Debian package xvfb)";
    }
    const Xlib x;
    if (!x.complete()) {
        GTEST_SKIP() << "libX11 is missing";
    }
    ASSERT_TRUE(fs::exists(builtProgram())) << builtProgram() << " is not built";

    testing_support::TempDir scratch;
    const std::vector<std::string> command = c.command(scratch.path());
    XServer server(x, scratch.path());
    Child program(
        command,
        testing_support::environmentWith({"DISPLAY=" + server.name(), "QT_QPA_PLATFORM=xcb"}),
        scratch.file("program.log"));

    std::vector<MappedWindow> mapped;
    std::optional<int> exitCode;
    bool asked = false;
    const auto deadline = Clock::now() + kPatience;
    while (!(exitCode = program.poll()) && Clock::now() < deadline) {
        server.takeEvents(mapped);
        if (!asked && !mapped.empty()) {
            if (c.endedBySignal) {
                program.signal(SIGTERM);
            } else {
                server.close(mapped.front().id);
            }
            asked = true;
        }
    }
    server.takeEvents(mapped);
    std::ifstream logFile(scratch.file("program.log"));
    const std::string log((std::istreambuf_iterator<char>(logFile)), {});
    ASSERT_TRUE(exitCode.has_value()) << "the program did not end; its output:\n" << log;

    EXPECT_EQ(*exitCode, c.exitCode) << log;
    ASSERT_EQ(mapped.size(), 1U) << "windows mapped: " << mapped.size() << "\n" << log;
    EXPECT_EQ(mapped.front().title, c.windowTitle);
    if (std::string(c.windowTitle) == "FIX CODICE PERSONALE") {
        // No window manager: the frame is the client area.
        EXPECT_EQ(mapped.front().x, 556);
        EXPECT_EQ(mapped.front().y, 260);
        EXPECT_EQ(mapped.front().width, 463);
        EXPECT_EQ(mapped.front().height, 165);
    }
}

std::vector<std::string> withoutClientLibrary(const fs::path& scratch) {
    const fs::path empty = scratch / "empty";
    const std::ofstream create(empty);
    return {"unshare", "-m", "sh", "-c",
            "mount --bind '" + empty.string() + "' '" + kClientLibrary.string() + "' && exec '" +
                builtProgram().string() + "'"};
}

std::vector<std::string> withCredentialsOthersCanRead(const fs::path& scratch) {
    const fs::path copy = scratch / "Project1";
    fs::copy_file(builtProgram(), copy);
    const fs::path credentials = scratch / db::kCredentialsFileName;
    {
        std::ofstream out(credentials);
        out << "user_name=SYSDBA\npassword=masterkey\n";
    }
    ::chmod(credentials.c_str(), 0644);
    return {copy.string()};
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProgramStart,
    testing::Values(
        StartCase{"ClientLibraryMissing", true, withoutClientLibrary, "Application Error", 1},
        StartCase{"CredentialsReadableByOthers", false, withCredentialsOthersCanRead,
                  "Application Error", 1},
        StartCase{"NormalStartAndClose", false,
                  [](const fs::path&) { return std::vector<std::string>{builtProgram().string()}; },
                  "FIX CODICE PERSONALE", 0},
        // A signal closes the report box, or the window, as a close does.
        StartCase{"ReportEndedBySignal", false, withCredentialsOthersCanRead, "Application Error",
                  1, true},
        StartCase{"WindowEndedBySignal", false,
                  [](const fs::path&) { return std::vector<std::string>{builtProgram().string()}; },
                  "FIX CODICE PERSONALE", 0, true}),
    [](const testing::TestParamInfo<StartCase>& caseInfo) { return caseInfo.param.name; });

}  // namespace
