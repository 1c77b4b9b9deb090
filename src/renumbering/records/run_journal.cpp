#include "renumbering/records/run_journal.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fstream>
#include <optional>
#include <sstream>
#include <system_error>

#include "platform/durable_rename.h"
#include "platform/local_encoding.h"
#include "platform/private_files.h"
#include "platform/sha256.h"
#include "platform/workstation.h"
#include "renumbering/vocabulary/hex_text.h"
#include "texts/operator_texts.h"

namespace renumbering {

namespace {

namespace fs = std::filesystem;

constexpr const char* kMagic = "PROJECT1 RUN JOURNAL 2";
constexpr const char* kDigestTag = "sha256 ";
// Far above the journal of a practice with millions of appointments.
constexpr std::size_t kMaxJournalBytes = std::size_t{1} << 31;
constexpr const char* kPrefix = "conversione-in-corso-";
constexpr const char* kSuffix = ".journal";
// The header's lines (readHeader), which name the run and its databases, and more
// than they ever take.
constexpr long kHeaderLines = 8;
constexpr std::size_t kMaxHeaderBytes = std::size_t{1} << 20;
// Far more journals than one process starts within a second.
constexpr int kMaxSameStem = 100;

JournalError writeError(const fs::path& where, const std::string& reason) {
    return JournalError(texts::journalNotWritten(platform::localText(where), reason));
}

JournalError damaged(const std::string& where, const std::string& what) {
    return JournalError(texts::journalDamaged(where, what));
}

// Every text goes in hex behind "=", so names and codes of any bytes survive and
// an empty text is still a token.
std::string hex(const std::string& bytes) {
    return "=" + hexText(bytes);
}

bool unhex(const std::string& token, std::string& bytes) {
    return !token.empty() && token[0] == '=' &&
           bytesFromHex(std::string_view(token).substr(1), bytes);
}

std::string identityLine(const char* tag, const DatabaseIdentity& identity) {
    return std::string(tag) + " " + hex(identity.name) + " " +
           std::to_string(identity.created.days) + " " + std::to_string(identity.created.time) +
           "\n";
}

// A new file whose failures name the folder, as the operator must act on it.
class DurableFile {
public:
    explicit DurableFile(const fs::path& file) : path_(file), file_(create(file)) {}

    void add(std::string_view text) {
        try {
            file_.write(text);
        } catch (const std::system_error& error) {
            throw writeError(path_.parent_path(), error.code().message());
        }
    }
    // Everything on the disk, then closed.
    void finish() {
        try {
            file_.syncAndClose();
        } catch (const std::system_error& error) {
            throw writeError(path_.parent_path(), error.code().message());
        }
    }

private:
    static platform::NewFile create(const fs::path& file) {
        try {
            return platform::NewFile::create(file);
        } catch (const std::system_error& error) {
            throw writeError(file.parent_path(), error.code().message());
        }
    }

    fs::path path_;
    platform::NewFile file_;
};

std::string uniqueStem() {
    // The time keeps names in order; the process id keeps two copies apart.
    std::ostringstream name;
    name << kPrefix << std::time(nullptr) << "-" << platform::processId();
    return name.str();
}

std::vector<std::string> tokens(const std::string& line) {
    std::vector<std::string> out;
    std::istringstream in(line);
    for (std::string token; in >> token;) {
        out.push_back(token);
    }
    return out;
}

bool readIdentity(const std::vector<std::string>& t, const char* tag, DatabaseIdentity& identity) {
    if (t.size() != 4 || t[0] != tag || !unhex(t[1], identity.name)) {
        return false;
    }
    try {
        identity.created.days = static_cast<std::int32_t>(std::stol(t[2]));
        identity.created.time = static_cast<std::uint32_t>(std::stoul(t[3]));
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

// The lines of a text, read in place: a journal is as large as the snapshot, and a
// stream over it would hold a second copy.
class LineReader {
public:
    explicit LineReader(std::string_view text) : text_(text) {}
    // False past the last line; a last line without its line end is still one.
    bool next(std::string& line) {
        if (at_ >= text_.size()) {
            return false;
        }
        const std::size_t end = std::min(text_.find('\n', at_), text_.size());
        line.assign(text_.substr(at_, end - at_));
        at_ = end + 1;
        return true;
    }

private:
    std::string_view text_;
    std::size_t at_ = 0;
};

bool readText(LineReader& in, const char* tag, std::string& text) {
    std::string line;
    std::vector<std::string> t;
    return in.next(line) && (t = tokens(line)).size() == 2 && t[0] == tag && unhex(t[1], text);
}

// Reads the lines up to "appointments"; false when they are not a journal's.
bool readHeader(LineReader& in, RunJournal& journal) {
    std::string line;
    if (!in.next(line) || line != kMagic) {
        return false;
    }
    if (!readText(in, "run", journal.runId) || !readText(in, "started", journal.startedAt) ||
        !readText(in, "host", journal.hostName) || !readText(in, "user", journal.osUser)) {
        return false;
    }
    if (!in.next(line) || !readIdentity(tokens(line), "patients", journal.patientsDatabase)) {
        return false;
    }
    if (!in.next(line) || !readIdentity(tokens(line), "config", journal.configDatabase)) {
        return false;
    }
    std::vector<std::string> t;
    if (!in.next(line) || (t = tokens(line)).size() != 2 || t[0] != "appointments" ||
        (t[1] != "0" && t[1] != "1")) {
        return false;
    }
    journal.updateAppointments = t[1] == "1";
    return true;
}

}  // namespace

void prepareJournalFolder(const fs::path& folder) {
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) {
        throw writeError(folder, error.message());
    }
    // Codes and names of patients: for the operator's account only.
    try {
        platform::restrictToOwner(folder);
    } catch (const std::system_error& refused) {
        throw writeError(folder, refused.what());
    }
}

void emitJournal(const RunJournal& journal, const AppointmentOwnership::Tables& snapshot,
                 const TextSink& sink) {
    // Handed on in pieces of about a megabyte: the whole is as large as the snapshot.
    std::string out;
    auto flush = [&](bool always) {
        if (always || out.size() >= (1U << 20)) {
            sink(out);
            out.clear();
        }
    };
    out += std::string(kMagic) + "\n";
    out += "run " + hex(journal.runId) + "\n";
    out += "started " + hex(journal.startedAt) + "\n";
    out += "host " + hex(journal.hostName) + "\n";
    out += "user " + hex(journal.osUser) + "\n";
    out += identityLine("patients", journal.patientsDatabase);
    out += identityLine("config", journal.configDatabase);
    out += std::string("appointments ") + (journal.updateAppointments ? "1" : "0") + "\n";
    if (!journal.undoes.empty()) {
        out += "undoes " + hex(journal.undoes) + "\n";
    }
    for (const JournalPatient& patient : journal.patients) {
        out += "patient " + hex(patient.id) + " " +
               (patient.originalNull ? std::string("-") : hex(patient.original)) + " " +
               (patient.newNull ? std::string("-") : hex(patient.newCode)) + "\n";
        flush(false);
    }
    std::size_t codes = 0;
    for (const std::string& table : journal.tableOrder) {
        const AppointmentOwnership::TableRows& rows = snapshot.at(table);
        out += "table " + hex(table) + " " + std::to_string(rows.keyLength) + " " +
               (rows.numeric ? "1" : "0") + "\n";
        for (const auto& [code, keys] : rows.keysByCode) {
            out += "code " + hex(std::string(code)) + " " + hex(std::string(keys)) + "\n";
            ++codes;
            flush(false);
        }
    }
    for (const PassedOverTable& table : journal.passedOver) {
        out += "passed " + hex(table.entry) + " " + hex(table.reason) + "\n";
    }
    out += "end " + std::to_string(journal.patients.size()) + " " +
           std::to_string(journal.tableOrder.size()) + " " + std::to_string(codes) + "\n";
    flush(true);
}

std::string journalText(const RunJournal& journal) {
    std::string text;
    emitJournal(journal, journal.snapshot, [&text](std::string_view piece) { text += piece; });
    return text;
}

namespace {

// The new codes are the run's counter: 1 to N in run order, each once. A journal that
// says otherwise would give two patients one code.
void requireRunOrder(const RunJournal& journal, const std::string& where) {
    for (std::size_t i = 0; i < journal.patients.size(); ++i) {
        if (journal.patients[i].newCode != std::to_string(i + 1)) {
            throw damaged(where, texts::kDamagedOrder);
        }
    }
}

// A "patient" line's fields: id, original code ("-" for NULL), new code.
JournalPatient patientLine(const std::vector<std::string>& t, const std::string& where) {
    JournalPatient patient;
    patient.originalNull = t[2] == "-";
    patient.newNull = t[3] == "-";
    if (!unhex(t[1], patient.id) || (!patient.originalNull && !unhex(t[2], patient.original)) ||
        (!patient.newNull && !unhex(t[3], patient.newCode))) {
        throw damaged(where, texts::kDamagedPatient);
    }
    return patient;
}

// A "table" line's fields: name, key length, numeric; its "code" lines follow.
AppointmentOwnership::TableRows& tableLine(const std::vector<std::string>& t, RunJournal& journal,
                                           const std::string& where) {
    std::string name;
    if (!unhex(t[1], name)) {
        throw damaged(where, texts::kDamagedTable);
    }
    if (journal.snapshot.count(name) != 0) {
        throw damaged(where, texts::kDamagedRepeatedTable);
    }
    journal.tableOrder.push_back(name);
    AppointmentOwnership::TableRows& table = journal.snapshot[name];
    table.keyLength = static_cast<std::size_t>(std::stoul(t[2]));
    table.numeric = t[3] == "1";
    return table;
}

// A "code" line's fields: the code and its rows' record keys.
void codeLine(const std::vector<std::string>& t, const AppointmentOwnership::TableRows& table,
              CodeKeys::Builder& codes, const std::string& where) {
    std::string code;
    std::string keys;
    if (!unhex(t[1], code) || !unhex(t[2], keys) || table.keyLength == 0 ||
        keys.size() % table.keyLength != 0) {
        throw damaged(where, texts::kDamagedRows);
    }
    codes.add(code, keys);
}

// The codes of the table read so far, laid out once its lines end.
void endTable(AppointmentOwnership::TableRows* table, std::optional<CodeKeys::Builder>& codes) {
    if (table != nullptr) {
        table->keysByCode = codes->finish();
    }
}

RunJournal parseJournalText(const std::string& text, const std::string& where) {
    LineReader in(text);
    RunJournal journal;
    if (!readHeader(in, journal)) {
        throw damaged(where, texts::kDamagedHeader);
    }
    AppointmentOwnership::TableRows* table = nullptr;
    std::optional<CodeKeys::Builder> tableCodes;
    std::size_t codes = 0;
    for (std::string line; in.next(line);) {
        const std::vector<std::string> t = tokens(line);
        if (t.empty()) {
            throw damaged(where, texts::kDamagedEmptyLine);
        }
        if (t[0] == "undoes" && t.size() == 2 && journal.patients.empty() &&
            journal.undoes.empty()) {
            if (!unhex(t[1], journal.undoes) || journal.undoes.empty()) {
                throw damaged(where, texts::kDamagedHeader);
            }
        } else if (t[0] == "patient" && t.size() == 4) {
            journal.patients.push_back(patientLine(t, where));
        } else if (t[0] == "table" && t.size() == 4 && (t[3] == "0" || t[3] == "1")) {
            endTable(table, tableCodes);
            table = &tableLine(t, journal, where);
            tableCodes.emplace(table->keyLength);
        } else if (t[0] == "code" && t.size() == 3 && table != nullptr) {
            codeLine(t, *table, *tableCodes, where);
            ++codes;
        } else if (t[0] == "passed" && t.size() == 3) {
            PassedOverTable passed;
            if (!unhex(t[1], passed.entry) || !unhex(t[2], passed.reason)) {
                throw damaged(where, texts::kDamagedPassedOver);
            }
            journal.passedOver.push_back(std::move(passed));
        } else if (t[0] == "end" && t.size() == 4) {
            endTable(table, tableCodes);
            if (t[1] != std::to_string(journal.patients.size()) ||
                t[2] != std::to_string(journal.snapshot.size()) || t[3] != std::to_string(codes)) {
                throw damaged(where, texts::kDamagedCounts);
            }
            if (in.next(line)) {
                throw damaged(where, texts::kDamagedAfterEnd);
            }
            if (journal.undoes.empty()) {
                requireRunOrder(journal, where);
            }
            return journal;
        } else {
            throw damaged(where, texts::kDamagedUnknownLine);
        }
    }
    throw damaged(where, texts::kDamagedIncomplete);
}

}  // namespace

RunJournal parseJournal(const std::string& text, const std::string& where) {
    try {
        return parseJournalText(text, where);
    } catch (const JournalError&) {
        throw;
    } catch (const std::exception&) {
        throw damaged(where, texts::kDamagedValue);
    }
}

fs::path writeJournal(const RunJournal& journal, const fs::path& folder) {
    return writeJournal(journal, journal.snapshot, platform::sha256Hex(journalText(journal)),
                        folder);
}

fs::path writeJournal(const RunJournal& journal, const AppointmentOwnership::Tables& snapshot,
                      const std::string& sha256, const fs::path& folder) {
    prepareJournalFolder(folder);
    const std::string stem = uniqueStem();
    const fs::path temporary = folder / (stem + ".tmp");
    fs::path file = folder / (stem + kSuffix);
    try {
        DurableFile out(temporary);
        emitJournal(journal, snapshot, [&out](std::string_view piece) { out.add(piece); });
        out.add(kDigestTag + sha256 + "\n");
        out.finish();
        // Two runs of one process within a second have the same stem (a run stopped
        // keeps its journal): the later one takes the next free number.
        for (int n = 2;; ++n) {
            try {
                platform::renameDurably(temporary, file);
                break;
            } catch (const std::system_error& error) {
                if (error.code() != std::errc::file_exists || n >= kMaxSameStem) {
                    throw writeError(folder, error.code().message());
                }
                file = folder / (stem + "-" + std::to_string(n) + kSuffix);
            }
        }
    } catch (...) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        throw;
    }
    return file;
}

namespace {

// The text of a local copy, its digest line checked.
std::string checkedCopy(const std::string& bytes, const std::string& where) {
    const std::size_t last = bytes.rfind(kDigestTag);
    if (last == std::string::npos || bytes.empty() || bytes.back() != '\n' ||
        (last != 0 && bytes[last - 1] != '\n')) {
        throw damaged(where, texts::kDamagedNoDigest);
    }
    std::string text = bytes.substr(0, last);
    const std::string digest =
        bytes.substr(last + std::string(kDigestTag).size(),
                     bytes.size() - 1 - last - std::string(kDigestTag).size());
    if (digest != platform::sha256Hex(text)) {
        throw damaged(where, texts::kDamagedDigest);
    }
    return text;
}

std::string readLocalFile(const fs::path& file) {
    try {
        return platform::readPrivateFile(file, kMaxJournalBytes);
    } catch (const std::system_error& error) {
        throw JournalError(texts::journalUnreadable(platform::localText(file), error.what()));
    }
}

}  // namespace

RunJournal readJournal(const fs::path& file) {
    const std::string where = platform::localText(file);
    return parseJournal(checkedCopy(readLocalFile(file), where), where);
}

std::vector<LocalJournal> findJournals(const fs::path& folder, const DatabaseIdentity& patients) {
    std::vector<LocalJournal> found;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const fs::path& path = it->path();
        const std::string name = path.filename().string();
        if (name.rfind(kPrefix, 0) != 0 || path.extension() != kSuffix) {
            continue;
        }
        // Only a regular file of ours is read: a FIFO or another user's file planted
        // here is listed as one that cannot be told apart. Only its first lines, its
        // header, are read: a journal is as large as its snapshot.
        std::string bytes;
        try {
            platform::readPrivateFileInPieces(
                path, kMaxJournalBytes, [&bytes](std::string_view piece) {
                    bytes += piece;
                    return std::count(bytes.begin(), bytes.end(), '\n') < kHeaderLines &&
                           bytes.size() < kMaxHeaderBytes;
                });
        } catch (const std::system_error&) {
            found.push_back({path, {}});
            continue;
        }
        LineReader in(bytes);
        RunJournal header;
        if (!readHeader(in, header)) {
            // Another version's journal, or a damaged one: it cannot be told whose it is.
            found.push_back({path, {}});
            continue;
        }
        if (header.patientsDatabase.name == patients.name ||
            header.patientsDatabase.created == patients.created) {
            found.push_back({path, header.runId});
        }
    }
    std::sort(found.begin(), found.end(),
              [](const LocalJournal& a, const LocalJournal& b) { return a.file < b.file; });
    return found;
}

}  // namespace renumbering
