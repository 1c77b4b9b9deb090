#pragma once

#include <cstdint>
#include <string>

namespace texts {

// ---- The program's own tables, with columns other than those it writes

// differences: the texts below, joined by "; ".
std::string ownTableDiffers(const std::string& table, const std::string& role,
                            const std::string& database, const std::string& differences);
// tables: ownTableDiffers texts, one a line.
std::string ownTablesRefusal(const std::string& tables);
std::string ownColumnMissing(const std::string& column, const std::string& expectedType);
std::string ownColumnType(const std::string& column, const std::string& foundType,
                          const std::string& expectedType);
std::string ownColumnNotNull(const std::string& column);
std::string ownColumnComputed(const std::string& column);
// A column the program does not write that allows no NULL and has no default.
std::string ownColumnRequired(const std::string& column);
// A type by its number, where it has no name here.
std::string otherColumnType(std::int64_t type);
inline constexpr const char* kOwnTableIsView = "è una vista, non una tabella";
inline constexpr const char* kOwnTableIsExternal = "è una tabella esterna";
inline constexpr const char* kOwnTableIsTemporary =
    "è una tabella temporanea, che non conserva le sue righe";

// ---- A table whose trigger or constraint refuses the change of a code

// Why such a table cannot be updated, as tableNotWritable's why.
inline constexpr const char* kChangeRefused =
    "il server rifiuta il cambio del codice: un trigger o un vincolo della tabella non lo "
    "permette";
// The way forward for an interrupted run whose journal holds such a table.
std::string interruptedRunRefusingTableHint(const std::string& table);
// What the operator can do after a run stopped at such a table.
std::string refusedChangeNextStep(const std::string& table);

// ---- The undo file's digest, kept in the databases

// role: "dei pazienti" or "di configurazione".
std::string undoFileNotTheConversions(const std::string& runId, const std::string& fileSha256,
                                      const std::string& role, const std::string& database,
                                      const std::string& recordedSha256);
std::string undoFileDigestNotRecorded(const std::string& runId, const std::string& table,
                                      const std::string& column);

}  // namespace texts
