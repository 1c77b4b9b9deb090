#pragma once

#include <cstddef>

namespace bench {

// The CPU time of the whole process so far, every thread, user and system, seconds.
double processCpuSeconds();

// The most memory (resident set) the process holds, over the whole process and over
// the current phase, in MB. A phase starts with startPhase(): the kernel's high-water
// mark is set back to what the process holds then, and the peak before is kept for
// the whole.
class PeakRss {
public:
    void startPhase();
    double phaseMb() const;
    // What the process held when the phase started.
    double phaseStartMb() const { return phaseStart_; }
    double processMb() const;

private:
    double beforePhase_ = 0;
    double phaseStart_ = 0;
};

// The bytes the process's heap hands out now (malloc's own bookkeeping included),
// to tell what one structure costs by the bytes its release gives back.
std::size_t heapBytesInUse();

}  // namespace bench
