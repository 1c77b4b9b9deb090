/*
 * Keeps the data of a conversion in a text file, one record per line, and reads it back.
 * writeJournal fills a temporary file, forces it to the disk and only then gives it its final
 * name, so a file with that name was written to its end. readJournal takes the lines in again and
 * accepts them only if the closing counts agree, while findJournal looks no further than the
 * header. The header lines have a fixed order that writeJournal and readHeader share, so a change
 * to one needs the same change in the other.
 */
#include "renumbering/run_journal.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <system_error>

#include "database/platform.h"
#include "renumbering/platform_files.h"

namespace renumbering {

namespace {

namespace fs = std::filesystem;

constexpr const char* kMagic = "PROJECT1 RUN JOURNAL 1";
// findJournal goes by both this prefix and the suffix below. A temporary file has the prefix but
// ends in .tmp, so it is never taken for a journal.
constexpr const char* kPrefix = "conversione-in-corso-";
constexpr const char* kSuffix = ".journal";

std::string systemReason() {
    return std::strerror(errno);
}

// The message tells the operator that the conversion has not started and no code has changed, so
// this error fits only failures that come before the first change to the databases.
JournalError writeError(const fs::path& where, const std::string& reason) {
    return JournalError(
        "Il registro della conversione non si è potuto scrivere in " +
        db::platform::localText(where) + " (" + reason +
        "). La conversione non è stata avviata e nessun codice è stato cambiato: liberare spazio "
        "o rendere scrivibile la cartella, poi premere di nuovo \"Esegui\".");
}

JournalError damaged(const fs::path& file, const std::string& what) {
    return JournalError("Il registro della conversione " + db::platform::localText(file) +
                        " è danneggiato (" + what +
                        ") e non si può usare; nessun codice è stato cambiato.");
}

// Every text goes in hex behind "=", so names and codes of any bytes survive and
// an empty text is still a token.
std::string hex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out = "=";
    out.reserve(1 + bytes.size() * 2);
    for (const char byte : bytes) {
        // char may be signed; without the cast a byte from 0x80 up could be negative, and the
        // shift would then give an index before the start of digits.
        const auto c = static_cast<unsigned char>(byte);
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

bool unhex(const std::string& token, std::string& bytes) {
    // A whole token has odd length, the "=" and two digits per byte, so "=" alone is the empty
    // text. The "-" that stands for a NULL code fails this test and cannot be mistaken for a text.
    // "=4137" gives 4*16+1 = 65 and 3*16+7 = 55, the text "A7".
    if (token.empty() || token[0] != '=' || token.size() % 2 == 0) {
        return false;
    }
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') {
            return c - '0';
        }
        if (c >= 'a' && c <= 'f') {
            return c - 'a' + 10;
        }
        return -1;
    };
    bytes.clear();
    bytes.reserve(token.size() / 2);
    for (std::size_t i = 1; i + 1 < token.size(); i += 2) {
        const int high = digit(token[i]);
        const int low = digit(token[i + 1]);
        if (high < 0 || low < 0) {
            return false;
        }
        bytes += static_cast<char>(high * 16 + low);
    }
    return true;
}

std::string identityLine(const char* tag, const DatabaseIdentity& identity) {
    return std::string(tag) + " " + hex(identity.name) + " " +
           std::to_string(identity.created.days) + " " + std::to_string(identity.created.time) +
           "\n";
}

// Writes through a buffer to a new file, remembering the first failure.
class DurableFile {
public:
    explicit DurableFile(const fs::path& file) : path_(file), file_(create(file)) {}

    void add(const std::string& text) {
        buffer_ += text;
        // Lines gather until they reach 1 MiB (1 << 20 bytes), so a journal with many rows does
        // not cost one write per line. A failed write throws at once.
        if (buffer_.size() >= (1U << 20)) {
            flushBuffer();
        }
    }
    // Everything on the disk, then closed.
    void finish() {
        // What is still in the buffer reaches the file only here. A DurableFile that is dropped
        // without finish leaves its last lines unwritten.
        flushBuffer();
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

    void flushBuffer() {
        try {
            file_.write(buffer_);
        } catch (const std::system_error& error) {
            throw writeError(path_.parent_path(), error.code().message());
        }
        buffer_.clear();
    }

    fs::path path_;
    platform::NewFile file_;
    std::string buffer_;
};

std::string uniqueStem() {
    // The time keeps names in order; the process id keeps two copies apart.
    std::ostringstream name;
    name << kPrefix << std::time(nullptr) << "-" << platform::processId();
    return name.str();
}

// Splitting at white space is enough because hex tokens contain none: a table name or a reason
// with spaces in it is still one token.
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
    // stol and stoul throw on text that is no number or is out of range; here that becomes false,
    // which the callers report or handle as a bad header.
    try {
        identity.created.days = static_cast<std::int32_t>(std::stol(t[2]));
        identity.created.time = static_cast<std::uint32_t>(std::stoul(t[3]));
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

// Reads the lines up to "appointments"; false when they are not a journal's.
bool readHeader(std::istream& in, RunJournal& journal) {
    std::string line;
    if (!std::getline(in, line) || line != kMagic) {
        return false;
    }
    std::vector<std::string> t;
    if (!std::getline(in, line) || (t = tokens(line)).size() != 2 || t[0] != "started" ||
        !unhex(t[1], journal.startedAt)) {
        return false;
    }
    if (!std::getline(in, line) ||
        !readIdentity(tokens(line), "patients", journal.patientsDatabase)) {
        return false;
    }
    if (!std::getline(in, line) || !readIdentity(tokens(line), "config", journal.configDatabase)) {
        return false;
    }
    if (!std::getline(in, line) || (t = tokens(line)).size() != 2 || t[0] != "appointments" ||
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
    std::string reason;
    // The folder is restricted before writeJournal creates its file, so the patients' data is not
    // written into a folder that could not be restricted.
    if (!db::platform::restrictToOwner(folder, reason)) {
        throw writeError(folder, reason);
    }
}

fs::path writeJournal(const RunJournal& journal, const fs::path& folder) {
    prepareJournalFolder(folder);
    const std::string stem = uniqueStem();
    // The temporary file lies in the same folder as the final one, so the rename stays within one
    // file system and does not turn into a copy.
    const fs::path temporary = folder / (stem + ".tmp");
    fs::path file = folder / (stem + kSuffix);
    try {
        DurableFile out(temporary);
        out.add(std::string(kMagic) + "\n");
        out.add("started " + hex(journal.startedAt) + "\n");
        out.add(identityLine("patients", journal.patientsDatabase));
        out.add(identityLine("config", journal.configDatabase));
        out.add(std::string("appointments ") + (journal.updateAppointments ? "1" : "0") + "\n");
        for (const JournalPatient& patient : journal.patients) {
            // A NULL old code is written as "-" and an empty one as "=", which keeps the two apart
            // when read back. Patient 7 with a NULL code and the new code 12 gives "patient =37 -
            // =3132".
            out.add("patient " + hex(patient.id) + " " +
                    (patient.originalNull ? std::string("-") : hex(patient.original)) + " " +
                    hex(patient.newCode) + "\n");
        }
        std::size_t codes = 0;
        for (const std::string& table : journal.tableOrder) {
            const AppointmentOwnership::TableRows& rows = journal.snapshot.at(table);
            out.add("table " + hex(table) + " " + std::to_string(rows.keyLength) + " " +
                    (rows.numeric ? "1" : "0") + "\n");
            // These lines do not name their table: the reader gives them to the last "table" line,
            // so they must follow it directly, before the next table begins.
            for (const auto& [code, keys] : rows.keysByCode) {
                out.add("code " + hex(code) + " " + hex(keys) + "\n");
                ++codes;
            }
        }
        for (const PassedOverTable& table : journal.passedOver) {
            out.add("passed " + hex(table.entry) + " " + hex(table.reason) + "\n");
        }
        // The last line lets the reader notice missing records. Three patients and two tables with
        // 4 and 1 codes give "end 3 2 5".
        out.add("end " + std::to_string(journal.patients.size()) + " " +
                std::to_string(journal.tableOrder.size()) + " " + std::to_string(codes) + "\n");
        out.finish();
        try {
            platform::renameDurably(temporary, file);
        } catch (const std::system_error& error) {
            throw writeError(folder, error.code().message());
        }
    } catch (...) {
        // Leaving the try block has already destroyed the DurableFile, so the temporary file is no
        // longer held by it when it is removed. An error of the removal is ignored, so that the
        // caller gets the one that stopped the writing.
        std::error_code ignored;
        fs::remove(temporary, ignored);
        throw;
    }
    return file;
}

namespace {

RunJournal parseJournal(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        throw JournalError("Il registro della conversione " + db::platform::localText(file) +
                           " non si può leggere (" + systemReason() +
                           "); nessun codice è stato cambiato.");
    }
    RunJournal journal;
    if (!readHeader(in, journal)) {
        throw damaged(file, "intestazione");
    }
    // Points to the entry of the latest "table" line. While it is null a "code" line matches no
    // branch and the file is refused as having an unknown line.
    AppointmentOwnership::TableRows* table = nullptr;
    std::size_t codes = 0;
    for (std::string line; std::getline(in, line);) {
        const std::vector<std::string> t = tokens(line);
        if (t.empty()) {
            throw damaged(file, "riga vuota");
        }
        if (t[0] == "patient" && t.size() == 4) {
            JournalPatient patient;
            patient.originalNull = t[2] == "-";
            if (!unhex(t[1], patient.id) ||
                (!patient.originalNull && !unhex(t[2], patient.original)) ||
                !unhex(t[3], patient.newCode)) {
                throw damaged(file, "paziente");
            }
            journal.patients.push_back(std::move(patient));
        } else if (t[0] == "table" && t.size() == 4 && (t[3] == "0" || t[3] == "1")) {
            std::string name;
            if (!unhex(t[1], name)) {
                throw damaged(file, "tabella");
            }
            // A repeated name would add to tableOrder but not to snapshot, and its codes would mix
            // with those already read. Refusing it keeps the two the same size, which the "end"
            // line relies on.
            if (journal.snapshot.count(name) != 0) {
                throw damaged(file, "tabella ripetuta");
            }
            journal.tableOrder.push_back(name);
            table = &journal.snapshot[name];
            table->keyLength = static_cast<std::size_t>(std::stoul(t[2]));
            table->numeric = t[3] == "1";
        } else if (t[0] == "code" && t.size() == 3 && table != nullptr) {
            std::string code;
            std::string keys;
            // The keys of one code are joined without separators, so their size must be a multiple
            // of keyLength: with 8, 24 bytes are three rows and 20 are refused. The test for zero
            // comes first because the remainder would otherwise divide by zero.
            if (!unhex(t[1], code) || !unhex(t[2], keys) || table->keyLength == 0 ||
                keys.size() % table->keyLength != 0) {
                throw damaged(file, "righe degli appuntamenti");
            }
            table->keysByCode[code] = std::move(keys);
            ++codes;
        } else if (t[0] == "passed" && t.size() == 3) {
            PassedOverTable passed;
            if (!unhex(t[1], passed.entry) || !unhex(t[2], passed.reason)) {
                throw damaged(file, "tabella esclusa");
            }
            journal.passedOver.push_back(std::move(passed));
        } else if (t[0] == "end" && t.size() == 4) {
            if (t[1] != std::to_string(journal.patients.size()) ||
                t[2] != std::to_string(journal.snapshot.size()) || t[3] != std::to_string(codes)) {
                throw damaged(file, "conteggi");
            }
            return journal;
        } else {
            throw damaged(file, "riga sconosciuta");
        }
    }
    // The lines ran out before an "end" line, so the file was cut short, even if each line read so
    // far was good.
    throw damaged(file, "incompleto");
}

}  // namespace

RunJournal readJournal(const fs::path& file) {
    try {
        return parseJournal(file);
    } catch (const JournalError&) {
        // Errors that already name the damaged part pass unchanged. The handler below is for the
        // others, such as stoul failing on a key length that is no number.
        throw;
    } catch (const std::exception&) {
        throw damaged(file, "valore non valido");
    }
}

std::optional<fs::path> findJournal(const fs::path& folder, const DatabaseIdentity& patients) {
    std::error_code error;
    std::optional<fs::path> found;
    // A folder that is absent or cannot be listed ends the loop without throwing, and the result
    // is then whatever was found so far, possibly nothing.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const fs::path& path = it->path();
        const std::string name = path.filename().string();
        if (name.rfind(kPrefix, 0) != 0 || path.extension() != kSuffix) {
            continue;
        }
        std::ifstream in(path, std::ios::binary);
        RunJournal header;
        if (!readHeader(in, header)) {
            // A damaged journal of this folder must not be passed over in silence.
            if (!found) {
                found = path;
            }
            continue;
        }
        // Either match is enough: a database opened under another name is still known by its
        // creation stamp, and one with another stamp by its name. A match is returned at once and
        // so wins over a damaged file met earlier.
        if (header.patientsDatabase.name == patients.name ||
            header.patientsDatabase.created == patients.created) {
            return path;
        }
    }
    return found;
}

}  // namespace renumbering
