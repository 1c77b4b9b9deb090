#pragma once

// Where a run works, as the operator and the database server name it.

#include <cstdint>
#include <string>

namespace platform {

// This computer's name; "" when the system does not say.
std::string hostName();

// The operating-system account the program runs as; "" when the system does not say.
std::string userName();

// The id of this process, as the database server sees it.
std::int64_t processId();

// Whether a process of that id runs on this computer now (a process of another user
// counts): a file named by a process that has ended is left over.
bool processRuns(std::int64_t id);

}  // namespace platform
