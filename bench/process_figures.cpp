#include "process_figures.h"

#include <malloc.h>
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
    beforePhase_ = processMb();
    // What earlier phases freed goes back to the system, so that the phase starts
    // from what the process holds, as a program doing only that phase would.
    malloc_trim(0);
    // "5" resets the high-water mark (Linux 4.0 on).
    std::ofstream("/proc/self/clear_refs") << "5";
    // Set back to what the process holds now.
    phaseStart_ = highWaterMb();
}

double PeakRss::phaseMb() const {
    return highWaterMb();
}

double PeakRss::processMb() const {
    return std::max({beforePhase_, highWaterMb(), maxRssMb()});
}

std::size_t heapBytesInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

}  // namespace bench
