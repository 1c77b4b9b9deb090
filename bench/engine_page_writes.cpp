/*
 * Times commits of one updated row in a scratch database and reduces them to a cost per page
 * written. The constructor builds the database, attaches and prepares a single update, which
 * sample() then executes once per commit on a random row, reading the engine's write counter
 * before and after. summarize() and msPerPage() need only the samples: one gives figures per
 * commit, the other the rate of a whole batch. Statement, transaction and connection depend on
 * each other in that order, so they are released in the reverse of the order they were made in.
 */
#include "engine_page_writes.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <string>
#include <system_error>

#include "database/connection.h"
#include "database/sql_statement.h"
#include "database/transaction.h"
#include "database_figures.h"
#include "support/db_helpers.h"
#include "support/firebird_tools.h"

namespace bench {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Rows of about 500 bytes, some 15 to a page: the updates spread over a few hundred
// data pages, as a run's rows spread over their tables.
constexpr int kScratchRows = 4000;

// The terminator becomes ^ while the block is sent, because the block has semicolons of its own.
// IDs run from 1 to kScratchRows without gaps, which sample() relies on to hit a row with every
// number it draws.
std::string scratchSql() {
    return "create table SCRATCH (ID integer not null primary key, V integer, FILLER "
           "varchar(480));\n"
           "set term ^;\n"
           "execute block as declare I integer = 1; begin\n"
           "  while (I <= " +
           std::to_string(kScratchRows) +
           ") do begin\n"
           "    insert into SCRATCH values (:I, 0, rpad('', 480, 'x'));\n"
           "    I = I + 1;\n"
           "  end\n"
           "end^\n"
           "set term ;^\n";
}

}  // namespace

EnginePageWrites::EnginePageWrites(fs::path file, unsigned seed)
    : file_(std::move(file)), random_(seed) {
    testing_support::createDatabase(file_, scratchSql(), 3);
    testing_support::setForcedWrites(file_, true);
    connection_ = testing_support::makeConnection(file_.string(), 3);
    connection_->setConnected(true);
    transaction_ = std::make_unique<db::Transaction>(*connection_);
    transaction_->start();
    update_ = std::make_unique<db::SqlStatement>(*connection_, *transaction_);
    update_->setNamedParameters(false);
    update_->setText("update SCRATCH set V = V + 1 where ID = ?");
    update_->prepare();
}

// An exception leaving a destructor would end the process, so failures on the way to detaching are
// swallowed and the file's removal is still tried. commitRetaining() keeps the transaction open,
// hence the last commit here.
EnginePageWrites::~EnginePageWrites() {
    try {
        update_.reset();
        if (transaction_->active()) {
            transaction_->commit();
        }
        transaction_.reset();
        connection_->setConnected(false);
    } catch (...) {
        // Only the scratch file's removal is left to do.
    }
    connection_.reset();
    std::error_code ignored;
    fs::remove(file_, ignored);
}

std::vector<EnginePageWrites::Sample> EnginePageWrites::sample(std::size_t commits) {
    std::uniform_int_distribution<int> row(1, kScratchRows);
    std::vector<Sample> samples;
    samples.reserve(commits);
    for (std::size_t i = 0; i < commits; ++i) {
        update_->setParameter(std::size_t{0}, db::SqlValue::text(std::to_string(row(random_))));
        // The counter is read outside the timed stretch on both sides, so that asking the engine
        // for it is not charged to the commit.
        const std::int64_t before = pageWrites(*connection_);
        const Clock::time_point start = Clock::now();
        update_->execute();
        transaction_->commitRetaining();
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        const std::int64_t written = pageWrites(*connection_) - before;
        // Keeps pages above zero in every sample, as Sample::msPerPage() divides by it. The result
        // can therefore be shorter than `commits`.
        if (written > 0) {
            samples.push_back({ms, static_cast<std::size_t>(written)});
        }
    }
    return samples;
}

EngineWriteFigures summarize(const std::vector<EnginePageWrites::Sample>& samples) {
    EngineWriteFigures figures;
    figures.commits = samples.size();
    if (samples.empty()) {
        return figures;
    }
    std::map<std::size_t, std::size_t> commitsByPages;
    std::vector<double> perPage;
    perPage.reserve(samples.size());
    for (const EnginePageWrites::Sample& sample : samples) {
        ++commitsByPages[sample.pages];
        perPage.push_back(sample.msPerPage());
    }
    // The map is ordered by pages and max_element keeps the first of equals, so a tie goes to the
    // smaller count: 40 commits of 3 pages and 40 of 4 give 3.
    figures.pagesPerCommit =
        std::max_element(commitsByPages.begin(), commitsByPages.end(),
                         [](const auto& a, const auto& b) { return a.second < b.second; })
            ->first;
    std::sort(perPage.begin(), perPage.end());
    figures.fastestMsPerPage = perPage.front();
    // With an even number of samples this is the upper of the two middle values: the third of
    // four.
    figures.medianMsPerPage = perPage[perPage.size() / 2];
    return figures;
}

// Weighted by pages, unlike a mean of the commits' own rates: 2 ms for 1 page and 3 ms for 4 pages
// make 5 ms over 5 pages, 1 ms each, where the mean of 2 and 0.75 would be 1.375.
double msPerPage(const std::vector<EnginePageWrites::Sample>& batch) {
    double milliseconds = 0;
    std::size_t pages = 0;
    for (const EnginePageWrites::Sample& sample : batch) {
        milliseconds += sample.milliseconds;
        pages += sample.pages;
    }
    return pages == 0 ? 0 : milliseconds / static_cast<double>(pages);
}

}  // namespace bench
