// The fault library's state: the real client library, the fault to inject and the
// log, all read from the environment once, when the library is loaded.
#include "support/fault_client/fault_plan.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <type_traits>

#include "support/fault_client/fabricated_status.h"
#include "support/fault_client/fault_client.h"

namespace fault_client {

namespace {

constexpr auto kEntryCount = static_cast<std::size_t>(Entry::count);

constexpr std::array<const char*, kEntryCount> kEntryNames{
#define FAULT_CLIENT_NAME(name) #name,
    FAULT_CLIENT_ENTRIES(FAULT_CLIENT_NAME)
#undef FAULT_CLIENT_NAME
};

// Entry points that take a status vector first and return its first code: only
// those can be failed.
template <typename Function>
struct TakesStatus : std::false_type {};
template <typename... Args>
struct TakesStatus<ISC_STATUS (*)(ISC_STATUS*, Args...)> : std::true_type {};
template <typename... Args>
struct TakesStatus<ISC_STATUS (*)(ISC_STATUS*, Args..., ...)> : std::true_type {};

constexpr std::array<bool, kEntryCount> kTakesStatus{
#define FAULT_CLIENT_TAKES_STATUS(name) TakesStatus<decltype(&::name)>::value,
    FAULT_CLIENT_ENTRIES(FAULT_CLIENT_TAKES_STATUS)
#undef FAULT_CLIENT_TAKES_STATUS
};

struct ActionName {
    Action action;
    const char* name;
};
constexpr std::array<ActionName, 6> kActions{{{Action::KillBefore, kKillBefore},
                                              {Action::KillAfter, kKillAfter},
                                              {Action::StopBefore, kStopBefore},
                                              {Action::LockConflict, kLockConflict},
                                              {Action::LostConnection, kLostConnection},
                                              {Action::DiskFull, kDiskFull}}};

struct State {
    std::array<void*, kEntryCount> real{};
    std::array<std::atomic<unsigned long>, kEntryCount> calls{};
    std::size_t target = kEntryCount;  // none
    unsigned long at = 0;
    Action action = Action::None;
    const char* actionName = "";
    bool repeat = false;
    int logFd = -1;
    std::atomic<bool> lost{false};
};

// A misconfigured fault must never pass for a run without one: stop loudly.
[[noreturn]] void fatal(const std::string& message) {
    const std::string line = "fault_fbclient: " + message + "\n";
    (void)!write(STDERR_FILENO, line.data(), line.size());
    std::abort();
}

const char* variable(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : nullptr;
}

void readFault(State& state) {
    const char* entry = variable(kEntryVariable);
    const char* at = variable(kAtVariable);
    const char* action = variable(kActionVariable);
    if (entry == nullptr && at == nullptr && action == nullptr) {
        return;
    }
    if (entry == nullptr || at == nullptr || action == nullptr) {
        fatal(std::string("set all of ") + kEntryVariable + ", " + kAtVariable + " and " +
              kActionVariable + ", or none");
    }
    for (std::size_t i = 0; i < kEntryCount; ++i) {
        if (std::strcmp(kEntryNames[i], entry) == 0) {
            state.target = i;
        }
    }
    if (state.target == kEntryCount) {
        fatal(std::string("no such entry point: ") + entry);
    }
    char* end = nullptr;
    errno = 0;
    state.at = std::strtoul(at, &end, 10);
    if (*at < '0' || *at > '9' || *end != '\0' || errno != 0 || state.at == 0) {
        fatal(std::string(kAtVariable) + " must be a call number from 1: " + at);
    }
    for (const ActionName& known : kActions) {
        if (std::strcmp(known.name, action) == 0) {
            state.action = known.action;
            state.actionName = known.name;
        }
    }
    if (state.action == Action::None) {
        fatal(std::string("no such action: ") + action);
    }
    const bool kills = state.action == Action::KillBefore || state.action == Action::KillAfter ||
                       state.action == Action::StopBefore;
    if (!kills && !kTakesStatus[state.target]) {
        fatal(std::string(entry) + " has no status vector to fail with " + action);
    }
    const char* repeat = variable(kRepeatVariable);
    if (repeat != nullptr && std::strcmp(repeat, "1") != 0 && std::strcmp(repeat, "0") != 0) {
        fatal(std::string(kRepeatVariable) + " must be 1 or 0: " + repeat);
    }
    state.repeat = repeat != nullptr && *repeat == '1';
}

void openLog(State& state) {
    const char* log = variable(kLogVariable);
    if (log == nullptr) {
        return;
    }
    state.logFd = open(log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (state.logFd < 0) {
        fatal(std::string("cannot open ") + log + ": " + std::strerror(errno));
    }
}

void loadRealClient(State& state) {
    const char* configured = variable(kRealClientVariable);
    const char* path = configured != nullptr ? configured : kDefaultRealClient;
    // A bare name would be looked up along the library path, where this library may
    // itself stand in for the client.
    if (path[0] != '/') {
        fatal(std::string(kRealClientVariable) + " must be an absolute path: " + path);
    }
    // Global, so that the engine plugin's references to the client bind to the real
    // library even when this one was loaded under the client's file name.
    void* handle = dlopen(path, RTLD_NOW | RTLD_GLOBAL);
    if (handle == nullptr) {
        const char* reason = dlerror();
        fatal(std::string("cannot load the real client library: ") +
              (reason != nullptr ? reason : path));
    }
    Dl_info self{};
    Dl_info found{};
    if (dladdr(reinterpret_cast<void*>(&fatal), &self) == 0) {
        fatal("cannot locate the fault library itself");
    }
    for (std::size_t i = 0; i < kEntryCount; ++i) {
        dlerror();
        state.real[i] = dlsym(handle, kEntryNames[i]);
        if (state.real[i] == nullptr) {
            fatal(std::string(path) + " lacks " + kEntryNames[i]);
        }
        if (dladdr(state.real[i], &found) != 0 && found.dli_fbase == self.dli_fbase) {
            fatal(std::string(path) + " is the fault library, not the real client");
        }
    }
}

State& state() {
    // Never destroyed: calls may still come from other libraries' exit handlers.
    static State* const instance = [] {
        auto* created = new State;
        readFault(*created);
        openLog(*created);
        loadRealClient(*created);
        return created;
    }();
    return *instance;
}

// Loads the real client while this library is being loaded, before anything could
// load the engine plugin, and reports a misconfiguration at once.
[[gnu::constructor]] void loadWithTheLibrary() {
    state();
}

void writeLine(int fd, const std::string& line) {
    // One write to an O_APPEND file: lines of concurrent calls never interleave, and
    // a kill right after leaves the line whole.
    while (write(fd, line.data(), line.size()) < 0 && errno == EINTR) {
    }
}

}  // namespace

bool logging() {
    return state().logFd >= 0;
}

Fate enterCall(Entry entry, std::string_view details) {
    State& s = state();
    const auto index = static_cast<std::size_t>(entry);
    const unsigned long call = s.calls[index].fetch_add(1, std::memory_order_relaxed) + 1;
    const bool fires = index == s.target && (call == s.at || (s.repeat && call > s.at));
    if (s.logFd >= 0) {
        std::string line = std::string(kEntryNames[index]) + " call=" + std::to_string(call);
        if (!details.empty()) {
            line.append(" ").append(details);
        }
        if (fires) {
            line.append(" fault=").append(s.actionName);
        }
        writeLine(s.logFd, line + "\n");
    }
    if (fires) {
        switch (s.action) {
            case Action::KillBefore:
                killNow();
            case Action::KillAfter:
                return Fate::KillAfter;
            case Action::StopBefore:
                ::raise(SIGSTOP);
                return Fate::PassThrough;
            case Action::LostConnection:
                s.lost = true;
                return Fate::Fail;
            default:
                return Fate::Fail;
        }
    }
    if (!s.lost || !kTakesStatus[index]) {
        return Fate::PassThrough;
    }
    // The client frees its handles locally and reports success for these; the real
    // ones are released here, so that nothing of the lost connection is committed.
    switch (entry) {
        case Entry::isc_rollback_transaction:
        case Entry::isc_detach_database:
        case Entry::isc_dsql_free_statement:
        case Entry::isc_close_blob:
        case Entry::isc_cancel_blob:
            return Fate::Release;
        default:
            return Fate::Lost;
    }
}

void* realEntry(Entry entry) {
    return state().real[static_cast<std::size_t>(entry)];
}

ISC_STATUS failCall(ISC_STATUS* status) {
    return fabricateStatus(state().action, status);
}

ISC_STATUS failLostCall(Entry entry, ISC_STATUS* status) {
    const bool attaches =
        entry == Entry::isc_attach_database || entry == Entry::isc_create_database;
    return fabricateLostStatus(attaches, status);
}

bool connectionLost() {
    return state().lost;
}

void killNow() {
    kill(getpid(), SIGKILL);
    for (;;) {
        pause();
    }
}

}  // namespace fault_client
