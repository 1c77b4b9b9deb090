#pragma once

#include <ibase.h>

#include <string_view>

#include "support/fault_client/entries.h"

namespace fault_client {

enum class Entry : int {
#define FAULT_CLIENT_ENUM(name) name,
    FAULT_CLIENT_ENTRIES(FAULT_CLIENT_ENUM)
#undef FAULT_CLIENT_ENUM
        count
};

enum class Action {
    None,
    KillBefore,
    KillAfter,
    StopBefore,
    LockConflict,
    LostConnection,
    DiskFull
};

// What a call is to do once it has been counted.
enum class Fate {
    PassThrough,
    Fail,       // with the planned failure, not made
    KillAfter,  // made, then the process is killed
    // After a simulated lost connection, as the client does once its server is gone:
    Lost,     // not made; fails as a call on a dead connection (see failLostCall)
    Release,  // a rollback, detach or release: made, and reported as a success
};

// True when calls are logged; the details of a log line are worth building then only.
bool logging();

// Counts the call, logs it with its details ("key=value ..."), and decides its fate;
// a kill_before never returns.
Fate enterCall(Entry entry, std::string_view details);

// The real client library's function for the entry point.
void* realEntry(Entry entry);

// Fills the status vector with the planned failure and returns its first code.
ISC_STATUS failCall(ISC_STATUS* status);

// The same for a call after a simulated lost connection.
ISC_STATUS failLostCall(Entry entry, ISC_STATUS* status);

// True once a lost connection was simulated: from then on the process's connections
// are all gone, as a server's clients are when it dies.
bool connectionLost();

[[noreturn]] void killNow();

}  // namespace fault_client
