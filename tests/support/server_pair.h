#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>

#include "support/test_server.h"

namespace testing_support {

// The small pair that tests of workstations on one server share: patients 10, 20
// and 30 with the old codes 3, 1 and 2 (each new code is another patient's old one),
// and AG1 with the rows 1 to 5 holding 3, 1, 2, 1 and 99. One run makes them
// 10:1, 20:2, 30:3 and 1:1, 2:2, 3:3, 4:2, 5:99. The files are "Pazienti" and
// "Agenda" with the suffix, ".fdb".
void createThreePatientPair(TestServer& server, const std::string& suffix = "");

// A process of this user whose command line holds `marker` and runs `program`
// (a run driver, found by its journal folder, say); 0 when there is none.
pid_t processWith(const std::string& program, const std::string& marker);
// Whether that process is stopped (SIGSTOP, as the fault client's stop before a call).
bool processStopped(pid_t pid);
// Continues it, if there is one: also from a destructor, when an assertion ended the
// test early.
void continueProcessWith(const std::string& program, const std::string& marker);
// Continues it when the test ends, however it ends, so that it is never left stopped.
struct ContinuedAtEnd {
    std::string program;
    std::string marker;
    ~ContinuedAtEnd() { continueProcessWith(program, marker); }
};

}  // namespace testing_support
