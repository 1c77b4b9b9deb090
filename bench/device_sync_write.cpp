/*
 * Times synchronous page writes on a file of its own and finds out with which sync flag a file is
 * held open. The constructor fills and flushes the file, then opens it again with the flag to be
 * measured. After that sample() overwrites random pages one by one and returns the raw times,
 * which summarize() reduces to a mean, a median and a 90th percentile.
 */
#include "device_sync_write.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <random>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace bench {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Reads errno, so it has to follow the failed call with nothing in between that could change it.
[[noreturn]] void fail(const std::string& what, const fs::path& file) {
    throw std::system_error(errno, std::generic_category(), what + " " + file.string());
}

void writeAll(int fd, const char* data, std::size_t size, off_t offset, const fs::path& file) {
    while (size > 0) {
        // pwrite may write less than asked or be interrupted by a signal, so the loop goes on from
        // where the last call stopped until nothing is left.
        const ssize_t written = ::pwrite(fd, data, size, offset);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            fail("cannot write", file);
        }
        data += written;
        size -= static_cast<std::size_t>(written);
        offset += written;
    }
}

// The file in full, with data rather than holes, and durable: a later page write
// then only overwrites, as the engine's writes into a database file do.
void writeWholeFile(int fd, std::uintmax_t fileSize, std::size_t pageSize, const fs::path& file) {
    // Written in blocks of at least 1 MiB, to need few calls; the last one is cut to what remains.
    // A file of 2.5 MiB with 8 KB pages takes two full blocks and one of half a MiB.
    std::vector<char> block(std::max<std::size_t>(pageSize, std::size_t{1} << 20));
    for (std::size_t i = 0; i < block.size(); ++i) {
        block[i] = static_cast<char>(i * 131 + 7);
    }
    for (std::uintmax_t at = 0; at < fileSize; at += block.size()) {
        const auto size =
            static_cast<std::size_t>(std::min<std::uintmax_t>(block.size(), fileSize - at));
        writeAll(fd, block.data(), size, static_cast<off_t>(at), file);
    }
    if (::fdatasync(fd) != 0) {
        fail("cannot flush", file);
    }
}

}  // namespace

DeviceSyncWrites::DeviceSyncWrites(fs::path file, std::uintmax_t fileSize, std::size_t pageSize,
                                   int syncFlag, unsigned seed)
    : file_(std::move(file)),
      pageSize_(pageSize),
      pages_(std::max<std::uintmax_t>(fileSize / pageSize, 1)),
      random_(seed),
      page_(pageSize) {
    {
        // O_EXCL refuses a file that already exists, so the removals further down only concern a
        // file created here.
        const int fd = ::open(file_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            fail("cannot create", file_);
        }
        // The destructor does not run for an object whose constructor throws, so the descriptor
        // and the half-written file are cleaned up by hand.
        try {
            writeWholeFile(fd, pages_ * pageSize_, pageSize_, file_);
        } catch (...) {
            ::close(fd);
            std::error_code ignored;
            fs::remove(file_, ignored);
            throw;
        }
        ::close(fd);
    }
    // The sync flag comes in only now: the filling is made durable by one flush at its end instead
    // of by each write.
    fd_ = ::open(file_.c_str(), O_WRONLY | O_CLOEXEC | syncFlag);
    if (fd_ < 0) {
        std::error_code ignored;
        fs::remove(file_, ignored);
        fail("cannot open", file_);
    }
}

DeviceSyncWrites::~DeviceSyncWrites() {
    ::close(fd_);
    std::error_code ignored;
    fs::remove(file_, ignored);
}

std::vector<double> DeviceSyncWrites::sample(std::size_t writes) {
    // Both bounds are inclusive, hence pages_ - 1; pages_ is at least 1, so the range is not
    // empty.
    std::uniform_int_distribution<std::uintmax_t> page(0, pages_ - 1);
    std::vector<double> times;
    times.reserve(writes);
    for (std::size_t i = 0; i < writes; ++i) {
        // A different page image each time, as a changed page is.
        ++written_;
        // The counter goes on across calls, so a later sample does not repeat an earlier image.
        // The page must have room for its bytes.
        std::memcpy(page_.data(), &written_, sizeof written_);
        const auto offset = static_cast<off_t>(page(random_) * pageSize_);
        // Started after the page image and the offset are ready, so that only the write is timed.
        const Clock::time_point start = Clock::now();
        writeAll(fd_, page_.data(), page_.size(), offset, file_);
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    return times;
}

SyncWriteFigures summarize(std::vector<double> times) {
    SyncWriteFigures figures;
    figures.writes = times.size();
    if (times.empty()) {
        return figures;
    }
    double sum = 0;
    for (const double t : times) {
        sum += t;
    }
    figures.meanMs = sum / static_cast<double>(times.size());
    std::sort(times.begin(), times.end());
    // With an even count this is the upper of the two middle values. The index below stays inside
    // too: 1000 times give places 500 and 900, a single one gives 0 and 0.
    figures.medianMs = times[times.size() / 2];
    figures.p90Ms = times[times.size() * 9 / 10];
    return figures;
}

int syncFlagOfOpenFile(const fs::path& file) {
    std::error_code error;
    // The links in /proc/self/fd hold resolved paths, so the wanted path is resolved as well
    // before they are compared.
    const fs::path wanted = fs::canonical(file, error);
    if (error) {
        return -1;
    }
    for (const auto& entry : fs::directory_iterator("/proc/self/fd", error)) {
        std::error_code linkError;
        if (fs::read_symlink(entry.path(), linkError) != wanted || linkError) {
            continue;
        }
        std::ifstream info("/proc/self/fdinfo/" + entry.path().filename().string());
        std::string name;
        while (info >> name) {
            if (name == "flags:") {
                unsigned long flags = 0;
                info >> std::oct >> flags;
                // On Linux O_SYNC contains the O_DSYNC bit, so the full mask is tested first; the
                // other way round an O_SYNC file would pass for O_DSYNC. The kernel prints the
                // flags in octal.
                if ((flags & O_SYNC) == static_cast<unsigned long>(O_SYNC)) {
                    return O_SYNC;
                }
                return (flags & O_DSYNC) != 0 ? O_DSYNC : 0;
            }
        }
    }
    return -1;
}

std::string syncFlagName(int flag) {
    if (flag == O_SYNC) {
        return "O_SYNC";
    }
    if (flag == O_DSYNC) {
        return "O_DSYNC";
    }
    return flag == 0 ? "none" : "unknown";
}

}  // namespace bench
