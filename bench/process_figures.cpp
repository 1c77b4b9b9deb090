/*
 * Reads the process's CPU time from getrusage and its peak memory from both getrusage and /proc.
 * PeakRss resets the kernel's mark at each phase and carries the earlier peak along itself.
 */
#include "process_figures.h"

#include <sys/resource.h>

#include <algorithm>
#include <fstream>
#include <string>

namespace bench {

namespace {

double timevalSeconds(const timeval& value) {
    return static_cast<double>(value.tv_sec) + static_cast<double>(value.tv_usec) / 1e6;
}

// VmHWM of /proc/self/status, the high-water mark since the last reset.
double highWaterMb() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmHWM:", 0) == 0) {
            // stod skips the blanks before the number and stops at the unit after it.
            return std::stod(line.substr(6)) / 1024.0;  // kilobytes
        }
    }
    return 0;
}

double maxRssMb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

}  // namespace

double processCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return timevalSeconds(usage.ru_utime) + timevalSeconds(usage.ru_stime);
}

void PeakRss::startPhase() {
    // Must come before the reset, which wipes the mark. If one phase peaks at 300 MB and the next
    // at 120, processMb() still gives 300.
    beforePhase_ = processMb();
    // "5" resets the high-water mark (Linux 4.0 on).
    std::ofstream("/proc/self/clear_refs") << "5";
}

double PeakRss::phaseMb() const {
    return highWaterMb();
}

double PeakRss::processMb() const {
    return std::max({beforePhase_, highWaterMb(), maxRssMb()});
}

}  // namespace bench
