/*
 * Writes, finds and extends the CSV report of a finished run. writeRunReport claims a new file
 * named by the local time, and emitReport fills it through a sink: the patient lines first, then
 * the summary with the run's identity, the notes, the lists of patients and the appointment
 * tables. findRunReport recognises a run's report by its identity line, so the writing and the
 * searching must build that line alike. addToRunReport appends further notes to a finished report.
 * File errors while writing or appending reach the caller as JournalError.
 */
#include "renumbering/records/run_report.h"

#include <ctime>
#include <functional>
#include <optional>
#include <system_error>

#include "platform/local_encoding.h"
#include "platform/local_time.h"
#include "platform/private_files.h"
#include "texts/operator_texts.h"
#include "texts/report_texts.h"

namespace renumbering {

namespace {

namespace fs = std::filesystem;

// A field is quoted when a spreadsheet would otherwise split or trim it.
std::string field(const std::string& text) {
    // The empty test comes first because front() and back() need at least one character; an empty
    // text is written as an empty field, without quotes.
    if (text.find_first_of(";\"\r\n") == std::string::npos &&
        (text.empty() || (text.front() != ' ' && text.back() != ' '))) {
        return text;
    }
    std::string quoted = "\"";
    for (char c : text) {
        // Quotes inside the text are doubled, so 3;"A" becomes "3;""A""" and reads back as one
        // field.
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    }
    return quoted + "\"";
}

// The stamp uses hyphens in place of colons, which Windows file names cannot hold. Its 19
// characters and the terminator fit the 32 of the buffer. findRunReport looks for the same
// "conversione-" prefix, so the two must change together.
std::string reportStem() {
    const std::time_t now = std::time(nullptr);
    const std::tm local = platform::localTime(now);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d_%H-%M-%S", &local);
    return std::string("conversione-") + stamp;
}

JournalError reportError(const fs::path& file, const std::string& reason) {
    return JournalError(texts::reportNotWritten(platform::localText(file), reason));
}

// emitReport and findRunReport both take the label from here, so that the line searched for is the
// line written.
std::string runIdLabel() {
    return std::string(texts::kReportRunId) + ";";
}
// Far more than the report of any practice's patients.
constexpr std::size_t kMaxReportBytes = std::size_t{1} << 31;

}  // namespace

// The line is matched with its line ends on both sides, so an identity that is only part of
// another does not match. This relies on emitReport never writing the identity as the first line.
// A folder that cannot be listed ends the loop through the error code and gives nullopt, the same
// answer as no report.
std::optional<fs::path> findRunReport(const fs::path& folder, const std::string& runId) {
    const std::string line = "\r\n" + runIdLabel() + runId + "\r\n";
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const fs::path& path = it->path();
        if (path.extension() != ".csv" || path.filename().string().rfind("conversione-", 0) != 0) {
            continue;
        }
        // Only a report of ours is read: a FIFO planted here would hold the run in its
        // open for ever.
        std::string text;
        try {
            text = platform::readPrivateFile(path, kMaxReportBytes);
        } catch (const std::system_error&) {
            // A file that cannot be read counts as no match, and the search goes on with the next
            // one.
            continue;
        }
        if (text.find(line) != std::string::npos) {
            return path;
        }
    }
    return std::nullopt;
}

namespace {

// The summary's lines of the appointment tables: each table's rows, the rows left
// because others changed them, the entries passed over.
std::string appointmentLines(const RunJournal& journal, const std::vector<TableTally>& tables) {
    // The journal's flag decides, not the tallies: a run that did not update appointments gets a
    // single line saying so, whatever the tables hold.
    std::string lines;
    if (!journal.updateAppointments) {
        lines += std::string(texts::kReportAppointments) + ";" + texts::kReportNotUpdated + "\r\n";
    } else {
        lines += std::string(texts::kReportTablesHeader) + "\r\n";
        for (const TableTally& tally : tables) {
            lines += field(tally.table) + ";" + std::to_string(tally.carried) + ";" +
                     std::to_string(tally.leftAlone) + "\r\n";
        }
        // A second pass over the same tallies, so that the per-table totals stay together under
        // their header and the single rows follow them.
        for (const TableTally& tally : tables) {
            for (const TableTally::Row& row : tally.leftAloneRows) {
                lines += std::string(texts::kReportRowLeft) + ";" + field(tally.table) +
                         ";RDB$DB_KEY " + row.recordKey + ";BADGE " +
                         (row.isNull ? std::string("NULL") : field(texts::quoted(row.code))) + ";" +
                         texts::kReportRowWasOf + field(row.patient) + "\r\n";
            }
        }
        for (const PassedOverTable& passed : journal.passedOver) {
            lines += field(passed.entry) + ";" + texts::kReportTableNotUpdated + ";" +
                     field(passed.reason) + "\r\n";
        }
    }
    return lines;
}

// The report's text, handed to the sink in pieces of about a megabyte: a line a
// patient, which a large practice should not hold whole besides its plan.
void emitReport(const RunJournal& journal, const std::vector<TableTally>& tables,
                const std::vector<std::string>& added, const std::vector<ReportNote>& notes,
                const std::function<void(const std::string&)>& sink) {
    // Text gathers here and is emptied into the sink as it grows. What remains after the patients,
    // with the whole summary, goes out in the last call, so the sink is called at least once even
    // with no patients.
    std::string text = std::string(texts::kReportHeader) + "\r\n";
    for (const JournalPatient& patient : journal.patients) {
        text += field(patient.id) + ";" + field(patient.original) + ";" + field(patient.newCode) +
                "\r\n";
        // The size is tested after a whole line is added, so a piece always ends at a line end and
        // passes 1,048,576 bytes by less than one line.
        if (text.size() >= (std::size_t{1} << 20)) {
            sink(text);
            text.clear();
        }
    }
    // The extra line end leaves a blank line between the patient list and the summary.
    text += std::string("\r\n") + texts::kReportStarted + ";" + field(journal.startedAt) + "\r\n";
    text += runIdLabel() + field(journal.runId) + "\r\n";
    text += std::string(texts::kReportPatientsDatabase) + ";" +
            field(journal.patientsDatabase.name) + "\r\n";
    text += std::string(texts::kReportConfigDatabase) + ";" + field(journal.configDatabase.name) +
            "\r\n";
    for (const ReportNote& note : notes) {
        text += field(note.label) + ";" + field(note.value) + "\r\n";
    }
    // An empty field above is an empty old code; a NULL one is told apart here.
    std::vector<std::string> nullCodes;
    for (const JournalPatient& patient : journal.patients) {
        if (patient.originalNull) {
            nullCodes.push_back(patient.id);
        }
    }
    // Writes one line, the label and then every id, for instance label;12;40, and nothing at all
    // when the list is empty.
    auto idLine = [&text](const char* label, const std::vector<std::string>& ids) {
        if (!ids.empty()) {
            text += label;
            for (const std::string& id : ids) {
                text += ";" + field(id);
            }
            text += "\r\n";
        }
    };
    idLine(texts::kReportNullCodes, nullCodes);
    idLine(texts::kReportAdded, added);
    text += std::string(texts::kReportPatients) + ";" + std::to_string(journal.patients.size()) +
            "\r\n";
    text += appointmentLines(journal, tables);
    sink(text);
}

}  // namespace

fs::path writeRunReport(const RunJournal& journal, const std::vector<TableTally>& tables,
                        const std::vector<std::string>& added, const fs::path& folder,
                        const std::vector<ReportNote>& notes) {
    const std::string stem = reportStem();
    fs::path file = folder / (stem + ".csv");
    std::optional<platform::NewFile> out;
    try {
        // The first try is the plain name and later ones add a number from 2 up, for runs reported
        // within the same second. Since createIfAbsent makes the file only when the name is free,
        // an earlier report is never overwritten. With n going from 2 to 99 there are 98 tries:
        // the plain name, then -2 to -98.
        for (int n = 2; !out && n < 100; ++n) {
            if (std::optional<platform::NewFile> made = platform::NewFile::createIfAbsent(file)) {
                out.emplace(std::move(*made));
            } else {
                file = folder / (stem + "-" + std::to_string(n) + ".csv");
            }
        }
        if (!out) {
            // Thrown inside the try, so that running out of names is worded by the same handler as
            // a failed creation.
            throw std::system_error(std::make_error_code(std::errc::file_exists));
        }
    } catch (const std::system_error& error) {
        throw reportError(file, error.code().message());
    }
    try {
        emitReport(journal, tables, added, notes,
                   [&out](const std::string& piece) { out->write(piece); });
        // Kept inside the try because a full disk may show only when the data is flushed; the file
        // is then removed like after any failed write.
        out->syncAndClose();
    } catch (const std::system_error& error) {
        // The file is closed before it is removed, as Windows does not normally delete an open
        // one. A removal that fails is ignored, so that the first error is the one reported.
        out.reset();
        std::error_code ignored;
        fs::remove(file, ignored);
        throw reportError(file, error.code().message());
    } catch (...) {
        // Never a report cut short.
        out.reset();
        std::error_code ignored;
        fs::remove(file, ignored);
        throw;
    }
    return file;
}

// The notes are appended straight after the last line, which works because every line of
// emitReport ends with a line end. They are joined first and written in one call. On failure the
// report stays in place, unlike in writeRunReport, since it already holds the whole record of the
// run.
void addToRunReport(const fs::path& report, const std::vector<ReportNote>& notes) {
    std::string text;
    for (const ReportNote& note : notes) {
        text += field(note.label) + ";" + field(note.value) + "\r\n";
    }
    try {
        platform::NewFile out = platform::NewFile::appendTo(report);
        out.write(text);
        out.syncAndClose();
    } catch (const std::system_error& error) {
        throw reportError(report, error.code().message());
    }
}

}  // namespace renumbering
