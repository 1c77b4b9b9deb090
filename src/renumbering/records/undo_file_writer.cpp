/*
 * Streams an undo's file through a buffer and two digests into a temporary file, which takes its
 * final name only at the end. The calls have an order: begin, then each table's line followed by
 * its rows, then finish and rename. One digest covers the text before the closing digest line, the
 * other the whole file. Until the rename succeeds the destructor removes what was written, and
 * begin clears the folder of files whose process no longer runs.
 */
#include "renumbering/records/undo_file_writer.h"

#include <stdexcept>
#include <system_error>
#include <utility>

#include "platform/durable_rename.h"
#include "platform/local_encoding.h"
#include "platform/workstation.h"
#include "renumbering/records/undo_file_format.h"
#include "texts/undo_texts.h"

namespace renumbering {

namespace {

namespace fs = std::filesystem;

constexpr const char* kPrefix = "conversione-";
constexpr const char* kTemporarySuffix = ".annulla.tmp";
// Written to the file a megabyte at a time.
constexpr std::size_t kBufferBytes = std::size_t{1} << 20;

bool endsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The process that writes a temporary file, from its name: "conversione-RUN-PID...".
std::int64_t writerOf(const fs::path& file) {
    // For "conversione-AB12-4711.annulla.tmp" the stem is "conversione-AB12-4711" and the result
    // 4711; the last dash counts, so one within the run's id does no harm. The name must have
    // passed isTemporary, since the suffix's length is subtracted unchecked.
    const std::string name = file.filename().string();
    const std::string stem = name.substr(0, name.size() - std::string(kTemporarySuffix).size());
    const std::size_t dash = stem.rfind('-');
    const std::string digits = dash == std::string::npos ? "" : stem.substr(dash + 1);
    // Eighteen digits fit in 64 bits, so stoll cannot overflow. 0 means that the writer is
    // unknown, and removeLeftOvers then leaves the file.
    if (digits.empty() || digits.size() > 18 ||
        digits.find_first_not_of("0123456789") != std::string::npos) {
        return 0;
    }
    return std::stoll(digits);
}

// A process that ended without its end (killed, a power cut) leaves its file; that
// of a process at work, on another pair perhaps, stays.
void removeLeftOvers(const fs::path& folder) {
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const fs::path& file = it->path();
        if (!UndoFileWriter::isTemporary(file)) {
            continue;
        }
        const std::int64_t writer = writerOf(file);
        if (writer != 0 && writer != platform::processId() && !platform::processRuns(writer)) {
            std::error_code ignored;
            fs::remove(file, ignored);
        }
    }
}

// The tables without their rows: what an undo needs of them is their order, key
// length and kind.
AppointmentOwnership::Tables shapesOnly(const RunJournal& journal,
                                        const AppointmentOwnership::Tables& shapes) {
    AppointmentOwnership::Tables tables;
    for (const std::string& table : journal.tableOrder) {
        AppointmentOwnership::TableRows& rows = tables[table];
        rows.keyLength = shapes.at(table).keyLength;
        rows.numeric = shapes.at(table).numeric;
    }
    return tables;
}

}  // namespace

bool UndoFileWriter::isTemporary(const fs::path& file) {
    const std::string name = file.filename().string();
    return name.rfind(kPrefix, 0) == 0 && endsWith(name, kTemporarySuffix);
}

UndoFileWriter::UndoFileWriter(fs::path folder) : folder_(std::move(folder)) {}

UndoFileWriter::~UndoFileWriter() {
    if (!renamed_ && !temporary_.empty()) {
        // Closed first, as Windows can refuse to delete a file that is still open.
        file_.reset();
        std::error_code ignored;
        fs::remove(temporary_, ignored);
        // Only while empty: anything put there since stays.
        if (madeFolder_) {
            fs::remove(folder_, ignored);
        }
    }
}

UndoFileError UndoFileWriter::failed(const std::string& reason) const {
    return UndoFileError(texts::undoFileNotWritten(platform::localText(temporary_), reason));
}

void UndoFileWriter::add(std::string_view text) {
    buffer_ += text;
    if (buffer_.size() >= kBufferBytes) {
        flush();
    }
}

void UndoFileWriter::flush() {
    if (!file_) {
        throw failed(std::make_error_code(std::errc::bad_file_descriptor).message());
    }
    // Both digests take the buffer before it is written, so a writer whose write failed must not
    // be used again: the same bytes would be counted twice.
    textSha256_.add(buffer_);
    fileSha256_.add(buffer_);
    try {
        file_->write(buffer_);
    } catch (const std::system_error& error) {
        throw failed(error.code().message());
    }
    buffer_.clear();
}

void UndoFileWriter::begin(const RunJournal& journal, const AppointmentOwnership::Tables& shapes) {
    // Asked before the folder is prepared: the destructor may remove only a folder that was not
    // there before.
    madeFolder_ = !platform::mayExist(folder_);
    prepareJournalFolder(folder_);
    removeLeftOvers(folder_);
    temporary_ = folder_ / (kPrefix + journal.runId + "-" + std::to_string(platform::processId()) +
                            kTemporarySuffix);
    try {
        file_.emplace(platform::NewFile::create(temporary_));
    } catch (const std::system_error& error) {
        // Emptied so that the destructor does not delete a file that this writer failed to create,
        // which may be another's.
        const fs::path made = std::exchange(temporary_, {});
        throw UndoFileError(
            texts::undoFileNotWritten(platform::localText(made), error.code().message()));
    }
    buffer_.reserve(kBufferBytes);
    // Handed on as it is made, neither the journal nor its text copied whole: only a
    // conversion has an undo file, and its journal names no run it undoes.
    if (!journal.undoes.empty()) {
        throw std::logic_error("an undo file for an undo");
    }
    emitJournal(journal, shapesOnly(journal, shapes),
                [this](std::string_view piece) { add(piece); });
}

// Table "AB" with key column "ID" gives "primary =4142 =4944". The field " =4142" stays in
// tableField_ for the rows that follow, so rows belong to the table named last. The reader wants
// one such line per table, in the journal's order, even for a table without rows.
void UndoFileWriter::table(const std::string& name, const std::vector<std::string>& columns) {
    tableField_.clear();
    undo_file::addField(tableField_, name);
    line_.assign(undo_file::kPrimaryTag);
    line_ += tableField_;
    for (const std::string& column : columns) {
        undo_file::addField(line_, column);
    }
    line_ += '\n';
    add(line_);
    ++tables_;
}

// The patient is an index into the journal's patients, written in plain decimal. The reader
// refuses one past their end, and a row whose values are not as many as the table's key columns.
void UndoFileWriter::moved(std::string_view recordKey, std::size_t patient,
                           const std::vector<std::string>& primaryKey) {
    line_.assign(undo_file::kMovedTag);
    line_ += tableField_;
    undo_file::addField(line_, recordKey);
    line_ += ' ';
    line_ += std::to_string(patient);
    for (const std::string& value : primaryKey) {
        undo_file::addField(line_, value);
    }
    line_ += '\n';
    add(line_);
    ++moved_;
}

void UndoFileWriter::kept(std::string_view recordKey, const std::vector<std::string>& primaryKey) {
    line_.assign(undo_file::kKeptTag);
    line_ += tableField_;
    undo_file::addField(line_, recordKey);
    for (const std::string& value : primaryKey) {
        undo_file::addField(line_, value);
    }
    line_ += '\n';
    add(line_);
    ++kept_;
}

std::string UndoFileWriter::finish() {
    // Two tables, ten moved rows and three kept ones give "rows 2 10 3", which the reader compares
    // with its own counts.
    add(std::string(undo_file::kRowsTag) + std::to_string(tables_) + " " + std::to_string(moved_) +
        " " + std::to_string(kept_) + "\n");
    flush();
    // Taken after the flush, so that it covers the counts too. The line bypasses add because a
    // digest cannot include itself; only the whole file's digest takes it in.
    const std::string line = std::string(undo_file::kDigestTag) + textSha256_.finishHex() + "\n";
    fileSha256_.add(line);
    try {
        file_->write(line);
        file_->syncAndClose();
    } catch (const std::system_error& error) {
        throw failed(error.code().message());
    }
    file_.reset();
    digest_ = fileSha256_.finishHex();
    return digest_;
}

void UndoFileWriter::rename(const fs::path& file) {
    try {
        platform::renameDurably(temporary_, file);
    } catch (const std::system_error& error) {
        throw UndoFileError(
            texts::undoFileNotWritten(platform::localText(file), error.code().message()));
    }
    // Set only on success: after a failed rename the destructor still removes the temporary file.
    renamed_ = true;
}

}  // namespace renumbering
