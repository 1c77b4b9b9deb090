#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "renumbering/planning/run_plan.h"
#include "renumbering/records/run_report.h"
#include "renumbering/records/undo_file_writer.h"
#include "renumbering/vocabulary/code_index.h"

namespace renumbering {

struct RunComponents;

// The rows of a fresh conversion's undo file, written as the planning's snapshot reads
// them, each with its primary key's values: the rows the conversion moves (by the
// first patient whose old code they hold) and those that hold a code no patient has
// that the conversion hands out.
class SnapshotUndoRows : public SnapshotListener {
public:
    SnapshotUndoRows(const RunComponents& components, UndoFileWriter& writer);

    void begin(const RunJournal& journal, const AppointmentOwnership& found) override;
    std::vector<std::string> beginTable(const std::string& table,
                                        const AppointmentOwnership::TableRows& shape) override;
    void row(std::string_view recordKey, const std::optional<std::string>& code,
             const std::vector<std::string>& values) override;

private:
    const RunComponents& components_;
    UndoFileWriter& writer_;
    const RunJournal* journal_ = nullptr;
    bool inTable_ = false;
    // The table being read: the first patient of each old code, and the new codes.
    CodeIndex patientOfCode_;
    CodeIndex newCodes_;
};

// What the appointment rows of an interrupted run that is being completed will end
// with once the completion has run, read before its first change from the tables as
// they stand, by the snapshot's record keys: the tables' tallies for the report. The
// rows the completion moves are those that still hold their patient's old code, as
// nobody else writes the reserved tables. The same pass writes a conversion's undo
// file (writer, begun here; none for an undo), each row with its primary key's values.
std::vector<TableTally> readCompletionRows(const RunComponents& components, const RunPlan& plan,
                                           UndoFileWriter* writer);

}  // namespace renumbering
