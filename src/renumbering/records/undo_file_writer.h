#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/private_files.h"
#include "platform/sha256.h"
#include "renumbering/records/appointment_ownership.h"
#include "renumbering/records/run_journal.h"

namespace renumbering {

// The undo's file could not be written; the message says which file and why.
class UndoFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The undo's file of a conversion, written as its rows become known: under a
// temporary name in the journal folder, its digest taken as it goes, then renamed
// to its name beside the report. Only a buffer of it is ever held in memory. Failures
// throw UndoFileError.
class UndoFileWriter {
public:
    // In the journal folder, made when the file is begun.
    explicit UndoFileWriter(std::filesystem::path folder);
    // The temporary file goes unless it was renamed, and the journal folder with it
    // when the writer made it: a run refused before its first change leaves nothing.
    ~UndoFileWriter();
    UndoFileWriter(const UndoFileWriter&) = delete;
    UndoFileWriter& operator=(const UndoFileWriter&) = delete;

    // A new temporary file for the journal's run, begun with the journal without its
    // rows (shapes: each table's key length and kind); what runs whose process has
    // ended left of theirs in the folder goes first. First, once.
    void begin(const RunJournal& journal, const AppointmentOwnership::Tables& shapes);
    bool begun() const { return file_.has_value() || finished(); }
    // Each table of the journal's order, in that order, before its rows.
    void table(const std::string& name, const std::vector<std::string>& primaryKeyColumns);
    // A row moved to the new code of the patient (index in run order), and a row that
    // held, before the conversion, a code that no patient had and the conversion handed
    // out.
    void moved(std::string_view recordKey, std::size_t patient,
               const std::vector<std::string>& primaryKey);
    void kept(std::string_view recordKey, const std::vector<std::string>& primaryKey);
    // The counts and the digest, everything on the disk, the file closed. Returns the
    // SHA-256 of the whole file, in hex.
    std::string finish();
    bool finished() const { return !digest_.empty(); }
    // The finished file under its own name, which nothing may hold yet.
    void rename(const std::filesystem::path& file);

    // The temporary files' names: what a run's process leaves while it works.
    static bool isTemporary(const std::filesystem::path& file);

private:
    void add(std::string_view text);
    void flush();
    UndoFileError failed(const std::string& reason) const;

    std::filesystem::path folder_;
    std::filesystem::path temporary_;
    std::optional<platform::NewFile> file_;
    // The text's digest, which the file ends with, and that of the whole file, which
    // the finished run keeps.
    platform::Sha256 textSha256_;
    platform::Sha256 fileSha256_;
    std::string buffer_;
    std::string tableField_;
    std::string line_;
    std::size_t tables_ = 0;
    std::size_t moved_ = 0;
    std::size_t kept_ = 0;
    std::string digest_;
    bool renamed_ = false;
    bool madeFolder_ = false;
};

}  // namespace renumbering
