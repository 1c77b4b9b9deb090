#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace db {

// The attach call takes the database parameter buffer's length as a signed 16-bit
// number.
inline constexpr std::size_t kMaxDatabaseParameterBufferSize = 32767;

// The database parameter buffer: version 1, then user name and password in the
// order of the "name=value" lines, values' bytes unchanged. Other lines are
// refused, as are a value over 255 bytes and a buffer over
// kMaxDatabaseParameterBufferSize bytes, with a client DatabaseError that never
// shows a value.
std::string buildDatabaseParameterBuffer(const std::vector<std::string>& paramLines);

// The services manager's attach buffer (version 2) with the same items, checks and
// errors as the database parameter buffer of those lines.
std::string buildServiceAttachBuffer(const std::vector<std::string>& paramLines);

// The request that starts a backup of the database, as the server names it, into the
// file, without verbose output. A name over 65535 bytes is refused with a client
// DatabaseError.
std::string buildBackupRequest(const std::string& database, const std::string& backupFile);

// The transaction parameter buffer: version 3, read committed, record versions,
// no wait.
std::string buildTransactionParameterBuffer();
// The same for a transaction that only reads.
std::string buildReadOnlyTransactionParameterBuffer();
// The usual items, then each table reserved for protected write (isc_tpb_lock_write,
// the name's length and bytes, isc_tpb_protected): other transactions may read the
// tables but not write them until this one ends. A name over 255 bytes is refused
// with a client DatabaseError.
std::string buildReservingTransactionParameterBuffer(const std::vector<std::string>& tables);

}  // namespace db
