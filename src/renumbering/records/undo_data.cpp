#include "renumbering/records/undo_data.h"

#include <algorithm>
#include <exception>
#include <system_error>

#include "database/sql_names.h"
#include "platform/local_encoding.h"
#include "platform/private_files.h"
#include "platform/sha256.h"
#include "renumbering/records/undo_file_format.h"
#include "texts/operator_texts.h"
#include "texts/undo_texts.h"

namespace renumbering {

namespace {

namespace fs = std::filesystem;

// Far above the data of a practice with millions of appointments.
constexpr std::size_t kMaxBytes = std::size_t{1} << 31;
// A line, and the journal's part before the rows, far above any the run writes (a
// primary key's values are at most a few kilobytes, the journal's patients a few
// megabytes): a damaged file is not taken into memory whole.
constexpr std::size_t kMaxLineBytes = std::size_t{1} << 24;
constexpr std::size_t kMaxJournalBytes = std::size_t{1} << 28;

std::vector<std::string_view> tokens(std::string_view line) {
    std::vector<std::string_view> out;
    std::size_t at = 0;
    while (at <= line.size()) {
        const std::size_t end = std::min(line.find(' ', at), line.size());
        out.push_back(line.substr(at, end - at));
        at = end + 1;
    }
    return out;
}

JournalError damaged(const std::string& where, const std::string& what) {
    return JournalError(texts::undoDataDamaged(where, what));
}

// The file's lines as they come, parsed one by one; the digest of the text is taken
// up to the last line, which must be the digest line. A line is parsed only once the
// next one has come, so that the last one is never taken for a row.
class UndoFileParser {
public:
    UndoFileParser(std::string where, UndoRowsKept rows) : where_(std::move(where)), rows_(rows) {}

    void add(std::string_view piece) {
        wholeSha256_.add(piece);
        while (!piece.empty()) {
            const std::size_t end = piece.find('\n');
            if (end == std::string_view::npos) {
                partial_ += piece;
                if (partial_.size() > kMaxLineBytes) {
                    throw damaged(where_, texts::kDamagedIncomplete);
                }
                return;
            }
            partial_ += piece.substr(0, end + 1);
            piece.remove_prefix(end + 1);
            completeLine();
        }
    }

    // The data, once the whole file was added. A damaged file's digest is what says
    // so first; only a file whose digest holds is judged by its lines.
    UndoData finish() {
        const std::string_view tag = undo_file::kDigestTag;
        if (!partial_.empty() || last_.empty() || last_.rfind(tag, 0) != 0) {
            throw damaged(where_, texts::kDamagedNoDigest);
        }
        if (last_.substr(tag.size(), last_.size() - 1 - tag.size()) != textSha256_.finishHex()) {
            throw damaged(where_, texts::kDamagedDigest);
        }
        if (failure_) {
            std::rethrow_exception(failure_);
        }
        if (!counted_) {
            throw damaged(where_, texts::kDamagedIncomplete);
        }
        data_.fileSha256 = wholeSha256_.finishHex();
        return std::move(data_);
    }

private:
    void completeLine() {
        if (!last_.empty()) {
            textSha256_.add(last_);
            if (!failure_) {
                try {
                    parse(std::string_view(last_).substr(0, last_.size() - 1));
                } catch (const JournalError&) {
                    failure_ = std::current_exception();
                } catch (const std::exception&) {
                    failure_ = std::make_exception_ptr(damaged(where_, texts::kDamagedValue));
                }
            }
        }
        last_.swap(partial_);
        partial_.clear();
    }

    void parse(std::string_view line) {
        if (counted_) {
            throw damaged(where_, texts::kDamagedAfterEnd);
        }
        if (!journalRead_) {
            journal_ += line;
            journal_ += '\n';
            if (journal_.size() > kMaxJournalBytes) {
                throw damaged(where_, texts::kDamagedIncomplete);
            }
            // The journal's part ends with its "end" line; nothing in a line starts
            // with it.
            if (line.rfind("end ", 0) == 0 && journal_.size() > line.size() + 1) {
                readJournalPart();
            }
            return;
        }
        const std::vector<std::string_view> t = tokens(line);
        if (t[0] == undo_file::kPrimaryTag && t.size() >= 2) {
            readTable(t);
        } else if ((t[0] == undo_file::kMovedTag && t.size() >= 4) ||
                   (t[0] == undo_file::kKeptTag && t.size() >= 3)) {
            readRow(t, t[0] == undo_file::kMovedTag);
        } else if (t[0] == undo_file::kRowsTag.substr(0, 4) && t.size() == 4) {
            if (t[1] != std::to_string(data_.tables.size()) || t[2] != std::to_string(moved_) ||
                t[3] != std::to_string(kept_) ||
                data_.tables.size() != data_.journal.tableOrder.size()) {
                throw damaged(where_, texts::kDamagedCounts);
            }
            counted_ = true;
        } else {
            throw damaged(where_, texts::kDamagedUnknownLine);
        }
    }

    void readJournalPart() {
        data_.journal = parseJournal(journal_, where_);
        journal_.clear();
        journal_.shrink_to_fit();
        journalRead_ = true;
        if (!data_.journal.undoes.empty()) {
            throw damaged(where_, texts::kDamagedHeader);
        }
        // Table names reach statements: only plain names, as the run writes them.
        for (const std::string& table : data_.journal.tableOrder) {
            if (!isPlainIdentifier(table) || table != db::upperSqlName(table)) {
                throw damaged(where_, texts::kDamagedTable);
            }
        }
    }

    void readTable(const std::vector<std::string_view>& t) {
        std::string name;
        // In the journal's table order, each once.
        if (!undo_file::readField(t[1], name) ||
            data_.tables.size() >= data_.journal.tableOrder.size() ||
            data_.journal.tableOrder[data_.tables.size()] != name) {
            throw damaged(where_, texts::kDamagedTable);
        }
        UndoTable table;
        table.name = name;
        for (std::size_t i = 2; i < t.size(); ++i) {
            std::string column;
            if (!undo_file::readField(t[i], column) || column.empty()) {
                throw damaged(where_, texts::kDamagedTable);
            }
            table.primaryKeyColumns.push_back(std::move(column));
        }
        data_.tables.push_back(std::move(table));
        tableField_.clear();
    }

    UndoTable& tableNamed(std::string_view token) {
        // Rows come after their table's line; the one named last is the usual one.
        if (!tableField_.empty() && token == tableField_ && current_ != nullptr) {
            return *current_;
        }
        std::string name;
        if (!undo_file::readField(token, name)) {
            throw damaged(where_, texts::kDamagedTable);
        }
        for (UndoTable& table : data_.tables) {
            if (table.name == name) {
                tableField_ = token;
                current_ = &table;
                return table;
            }
        }
        throw damaged(where_, texts::kDamagedTable);
    }

    // A "moved" or "kept" line: table, record key, the patient for a moved row, then
    // the primary key's values.
    void readRow(const std::vector<std::string_view>& t, bool moved) {
        UndoTable& table = tableNamed(t[1]);
        const std::size_t first = moved ? 4 : 3;
        UndoRow row;
        const std::size_t keyLength = data_.journal.snapshot.at(table.name).keyLength;
        if (t.size() != first + table.primaryKeyColumns.size() ||
            !undo_file::readField(t[2], row.recordKey) || row.recordKey.size() != keyLength) {
            throw damaged(where_, texts::kDamagedRows);
        }
        if (moved) {
            const std::string index(t[3]);
            if (index.empty() || index.find_first_not_of("0123456789") != std::string::npos ||
                index.size() > 18 || std::stoull(index) >= data_.journal.patients.size()) {
                throw damaged(where_, texts::kDamagedRows);
            }
            row.patient = static_cast<std::size_t>(std::stoull(index));
        }
        for (std::size_t i = first; i < t.size(); ++i) {
            std::string value;
            if (!undo_file::readField(t[i], value)) {
                throw damaged(where_, texts::kDamagedRows);
            }
            row.primaryKey.push_back(std::move(value));
        }
        ++(moved ? moved_ : kept_);
        if (!moved) {
            table.kept.push_back(std::move(row));
        } else if (rows_ == UndoRowsKept::All) {
            table.moved.push_back(std::move(row));
        }
    }

    std::string where_;
    UndoRowsKept rows_;
    platform::Sha256 textSha256_;
    platform::Sha256 wholeSha256_;
    std::string partial_;
    std::string last_;
    std::exception_ptr failure_;
    std::string journal_;
    bool journalRead_ = false;
    bool counted_ = false;
    UndoData data_;
    std::string tableField_;
    UndoTable* current_ = nullptr;
    std::size_t moved_ = 0;
    std::size_t kept_ = 0;
};

}  // namespace

fs::path undoDataFile(const fs::path& report) {
    fs::path file = report;
    file.replace_extension(undo_file::kExtension);
    return file;
}

std::string undoDataFileSha256(const fs::path& file) {
    try {
        platform::Sha256 digest;
        platform::readPrivateFileInPieces(file, kMaxBytes, [&digest](std::string_view piece) {
            digest.add(piece);
            return true;
        });
        return digest.finishHex();
    } catch (const std::system_error&) {
        return {};
    }
}

UndoData readUndoData(const fs::path& reportOrData, UndoRowsKept rows) {
    const fs::path file = reportOrData.extension() == undo_file::kExtension
                              ? reportOrData
                              : undoDataFile(reportOrData);
    const std::string where = platform::localText(file);
    UndoFileParser parser(where, rows);
    try {
        platform::readPrivateFileInPieces(file, kMaxBytes, [&parser](std::string_view piece) {
            parser.add(piece);
            return true;
        });
    } catch (const JournalError&) {
        throw;
    } catch (const std::system_error& error) {
        throw JournalError(texts::undoDataUnreadable(where, error.what()));
    }
    return parser.finish();
}

}  // namespace renumbering
