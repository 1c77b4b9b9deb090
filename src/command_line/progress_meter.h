#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <ostream>
#include <string>

namespace command_line {

// The bar for a terminal: "[#####-----]  120/2000 pazienti  35,2/s  rimane 0:53".
// elapsedSeconds is the time taken by the records done since counting began.
std::string progressBar(std::size_t done, std::size_t total, std::size_t countedRecords,
                        double elapsedSeconds);
// The same as a plain line, for a log.
std::string progressLine(std::size_t done, std::size_t total, std::size_t countedRecords,
                         double elapsedSeconds);

// Shows a run's progress on an error stream: the bar, redrawn in place, on a
// terminal; plain lines at most once a second otherwise.
class ProgressMeter {
public:
    using Clock = std::chrono::steady_clock;
    ProgressMeter(std::ostream& out, bool terminal) : out_(out), terminal_(terminal) {}
    void update(std::size_t done, std::size_t total);
    // Shows the last count if it was not shown, and ends the bar's line, so that what
    // follows starts on a line of its own.
    void finish();

private:
    struct Pending {
        std::size_t done;
        std::size_t total;
        Clock::time_point at;
    };
    void show();

    std::ostream& out_;
    bool terminal_;
    std::optional<Clock::time_point> start_;
    std::size_t startDone_ = 0;
    std::optional<Clock::time_point> lastShown_;
    bool barShown_ = false;
    // The latest count, until it is shown.
    std::optional<Pending> pending_;
};

}  // namespace command_line
