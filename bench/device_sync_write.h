#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace bench {

// The device's own synchronous page write, done as the engine does it with forced
// writes on: one page through the file system cache, on a file opened with O_DSYNC
// (or O_SYNC), at a random page of a file whose every page was written before.
class DeviceSyncWrites {
public:
    // Writes a new file of fileSize bytes in full and makes it durable, so that no
    // later write allocates, then opens it with syncFlag. Removed on destruction.
    DeviceSyncWrites(std::filesystem::path file, std::uintmax_t fileSize, std::size_t pageSize,
                     int syncFlag, unsigned seed);
    ~DeviceSyncWrites();
    DeviceSyncWrites(const DeviceSyncWrites&) = delete;
    DeviceSyncWrites& operator=(const DeviceSyncWrites&) = delete;

    // The time of each of `writes` page writes, in milliseconds.
    std::vector<double> sample(std::size_t writes);

private:
    std::filesystem::path file_;
    std::size_t pageSize_;
    std::uintmax_t pages_;
    int fd_ = -1;
    std::mt19937_64 random_;
    std::vector<char> page_;
    std::size_t written_ = 0;
};

struct SyncWriteFigures {
    std::size_t writes = 0;
    double meanMs = 0;
    double medianMs = 0;
    double p90Ms = 0;
};
SyncWriteFigures summarize(std::vector<double> milliseconds);

// The synchronous-write flag with which this process holds `file` open: O_SYNC,
// O_DSYNC or 0; -1 when it is not open here or its flags cannot be read.
int syncFlagOfOpenFile(const std::filesystem::path& file);

// "O_SYNC", "O_DSYNC", "none" or "unknown", for the figures.
std::string syncFlagName(int flag);

}  // namespace bench
