#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "database/connection.h"
#include "renumbering/records/appointment_ownership.h"
#include "renumbering/records/journal_patients.h"

namespace renumbering {

// The journal cannot be written, read or used; the message says which file and why.
class JournalError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A database as a run saw it: the name it was opened by, and its creation stamp,
// which a restored or replaced file does not keep.
struct DatabaseIdentity {
    std::string name;
    db::CreationStamp created;
};

// A list entry that the run could not update, and why.
struct PassedOverTable {
    std::string entry;
    std::string reason;
};

// Everything needed to finish a run that stops part-way: written durably before the
// first change, read again by the next run of the same databases.
struct RunJournal {
    // The run's identity: random, the same in both databases' records.
    std::string runId;
    std::string startedAt;  // local time, for the operator
    // Where the run began: the computer and the operating-system account.
    std::string hostName;
    std::string osUser;
    DatabaseIdentity patientsDatabase;
    DatabaseIdentity configDatabase;
    bool updateAppointments = false;
    // The identity of the conversion this run undoes; empty for a conversion, whose
    // new codes are then 1, 2, 3... in run order.
    std::string undoes;
    JournalPatients patients;
    // The tables to update, in list order (upper-cased), and their rows at the start.
    std::vector<std::string> tableOrder;
    AppointmentOwnership::Tables snapshot;
    std::vector<PassedOverTable> passedOver;
};

// The folder made owner-only, created when missing. Throws JournalError.
void prepareJournalFolder(const std::filesystem::path& folder);

// The journal as text, as the patients database keeps it, handed to the sink piece
// by piece, with the snapshot given (the plan keeps it once, outside the journal).
using TextSink = std::function<void(std::string_view)>;
void emitJournal(const RunJournal& journal, const AppointmentOwnership::Tables& snapshot,
                 const TextSink& sink);
// The same whole, with the journal's own snapshot.
std::string journalText(const RunJournal& journal);

// Reads a journal's text whole; `where` names it in messages. A text that is cut
// short or damaged, or whose new codes are not 1, 2, 3... in run order, throws.
RunJournal parseJournal(const std::string& text, const std::string& where);

// Writes the local copy of the journal as a new file in the folder, its text
// followed by its SHA-256: a temporary file, flushed to disk, then renamed, so that a
// journal file is always whole. Returns its path.
std::filesystem::path writeJournal(const RunJournal& journal, const std::filesystem::path& folder);
// The same with the snapshot given and the text's SHA-256 known already.
std::filesystem::path writeJournal(const RunJournal& journal,
                                   const AppointmentOwnership::Tables& snapshot,
                                   const std::string& sha256, const std::filesystem::path& folder);

// Reads a local copy whole, its digest checked. A file that is cut short, damaged or
// changed throws.
RunJournal readJournal(const std::filesystem::path& file);

// A local copy found in the folder: its run's identity, empty when the file is not a
// journal this program can read.
struct LocalJournal {
    std::filesystem::path file;
    std::string runId;
};

// The local copies in the folder left by runs on this patients database, found by
// its name or by its creation stamp, and the files that cannot be told apart.
std::vector<LocalJournal> findJournals(const std::filesystem::path& folder,
                                       const DatabaseIdentity& patients);

}  // namespace renumbering
