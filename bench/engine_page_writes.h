#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <random>
#include <vector>

namespace db {
class Connection;
class SqlStatement;
class Transaction;
}  // namespace db

namespace bench {

// The engine's own synchronous page write, as the run's commits pay it: a scratch
// database beside the practice's (the same file system, the same page size, forced
// writes on), where each sample updates one row of a scratch table and commits with
// retaining. A commit's time over the pages it wrote (the engine's own write count)
// is what a page write costs with every step the engine takes for it, in the
// cheapest commit there is. Single commits scatter (the fastest of thousands is half
// the median), so the floor is a sustained rate: the fastest batch of commits, its
// time over its pages, which a run of thousands of commits cannot beat.
class EnginePageWrites {
public:
    // Creates the scratch database (removed on destruction) and attaches to it.
    EnginePageWrites(std::filesystem::path file, unsigned seed);
    ~EnginePageWrites();
    EnginePageWrites(const EnginePageWrites&) = delete;
    EnginePageWrites& operator=(const EnginePageWrites&) = delete;

    struct Sample {
        double milliseconds = 0;
        std::size_t pages = 0;
        double msPerPage() const { return milliseconds / static_cast<double>(pages); }
    };
    // `commits` commits, each of one updated row; those that wrote no page (none
    // seen so far) are left out.
    std::vector<Sample> sample(std::size_t commits);

private:
    std::filesystem::path file_;
    std::mt19937_64 random_;
    std::unique_ptr<db::Connection> connection_;
    std::unique_ptr<db::Transaction> transaction_;
    std::unique_ptr<db::SqlStatement> update_;
};

struct EngineWriteFigures {
    std::size_t commits = 0;
    // The commonest count of pages a commit wrote.
    std::size_t pagesPerCommit = 0;
    double fastestMsPerPage = 0;
    double medianMsPerPage = 0;
};
EngineWriteFigures summarize(const std::vector<EnginePageWrites::Sample>& samples);

// A batch's time over the pages it wrote, in ms; 0 for none.
double msPerPage(const std::vector<EnginePageWrites::Sample>& batch);

}  // namespace bench
