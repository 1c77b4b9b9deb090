#pragma once

#include <cstddef>

namespace bench {

// The benchmark's command line.
struct Options {
    std::size_t patients = 2000;
    std::size_t tables = 3;
    std::size_t rows = 100000;
    // The run stops after this many records (0: all of them); the figures of the
    // whole run are then estimated from the records done.
    std::size_t records = 0;
    // With records: the run stopped there is then completed by a run of its own
    // (timed as "resumed_run"), which the undo follows.
    bool resume = false;
    bool skipStraightforward = false;
    // Only the databases and the check before a run.
    bool checkOnly = false;
    bool keep = false;
    // After the in-process variants, the check, the run and its undo by the program
    // itself, each in its own process, for what an operator's process holds.
    bool programProcess = false;
    bool forcedWrites = true;
    unsigned seed = 1;

    // The records each variant goes through.
    std::size_t recordsRun() const {
        return records == 0 || records > patients ? patients : records;
    }
};

// Exits with status 2 and the usage on a malformed command line.
Options parseOptions(int argc, char** argv);

}  // namespace bench
