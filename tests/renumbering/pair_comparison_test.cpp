// What the two databases of a pair say has finished, compared: which runs one keeps
// and the other lacks, and which differences are no sign of a database put back.

#include "renumbering/records/pair_comparison.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using renumbering::FinishedRun;
using renumbering::FinishedSide;
using renumbering::UnmatchedRun;

FinishedRun conversion(const std::string& id, std::optional<bool> paired = true) {
    return {id, "", "2026-12-18 10:00:00", "STUDIO", "anna", paired, {}};
}

FinishedRun undo(const std::string& id, const std::string& undoes) {
    return {id, undoes, "2026-12-19 10:00:00", "STUDIO", "anna", true, {}};
}

FinishedSide side(std::vector<FinishedRun> runs) {
    return {true, true, std::move(runs)};
}

// "config:ID" or "patients:ID", then the conversion whose report repairs it.
std::vector<std::string> compared(const FinishedSide& patients, const FinishedSide& config,
                                  const std::vector<std::string>& atWork = {}) {
    std::vector<std::string> found;
    for (const UnmatchedRun& unmatched : renumbering::unmatchedRuns(patients, config, atWork)) {
        found.push_back(std::string(unmatched.lacking == UnmatchedRun::Lacking::Config
                                        ? "config:"
                                        : "patients:") +
                        unmatched.run.runId + ">" + unmatched.conversionId);
    }
    return found;
}

TEST(PairComparison, NamesWhatEachDatabaseLacks) {
    const FinishedSide none = side({});
    const FinishedSide noTables{false, false, {}};
    const FinishedSide runTableOnly{false, true, {}};
    struct Case {
        const char* what;
        FinishedSide patients;
        FinishedSide config;
        std::vector<std::string> atWork;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"the same runs",
         side({conversion("A"), undo("B", "A")}),
         side({conversion("A"), undo("B", "A")}),
         {},
         {}},
        {"a pair that never ran", noTables, noTables, {}, {}},
        {"configuration put back from before the conversion",
         side({conversion("A")}),
         none,
         {},
         {"config:A>A"}},
        {"configuration put back from before its tables",
         side({conversion("A")}),
         noTables,
         {},
         {"config:A>A"}},
        {"configuration put back from before the undo",
         side({conversion("A"), undo("B", "A")}),
         side({conversion("A")}),
         {},
         {"config:B>A"}},
        {"configuration put back from before both",
         side({conversion("A"), undo("B", "A")}),
         none,
         {},
         {"config:A>A", "config:B>A"}},
        {"patients put back from before the conversion",
         none,
         side({conversion("A")}),
         {},
         {"patients:A>A"}},
        {"patients put back from before their tables",
         noTables,
         side({conversion("A")}),
         {},
         {"patients:A>A"}},
        {"patients put back from before the undo",
         side({conversion("A")}),
         side({conversion("A"), undo("B", "A")}),
         {},
         {"patients:B>A"}},
        // Runs without the appointments keep no row in the configuration database.
        {"a conversion without the appointments", side({conversion("A", false)}), none, {}, {}},
        // A row of an earlier version does not say; the other side still tells.
        {"a row that does not say", side({conversion("A", std::nullopt)}), none, {}, {}},
        {"patients whose user could not create the table",
         runTableOnly,
         side({conversion("A")}),
         {},
         {}},
        // A crash between the two databases' rows of a run's end; the next run ends it.
        {"the configuration's row of a run at work", none, side({conversion("A")}), {"A"}, {}},
        {"both put back, then a run on one",
         side({conversion("A"), conversion("C")}),
         side({conversion("A"), conversion("D")}),
         {},
         {"config:C>C", "patients:D>D"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(compared(c.patients, c.config, c.atWork), c.expected);
    }
}

}  // namespace
