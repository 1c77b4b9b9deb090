/*
 * Builds the byte buffers that attach, service and transaction calls take. Each begins with a
 * version or action byte, followed by items whose variable parts carry their length in front. The
 * service attach buffer is made from the database buffer, and the read-only and reserving
 * transaction buffers extend the usual one. The strings hold binary data that may contain zero
 * bytes, so their length has to come from size().
 */
#include "database/parameter_buffers.h"

#include <ibase.h>

#include <utility>

#include "database/database_error.h"

namespace db {

std::string buildDatabaseParameterBuffer(const std::vector<std::string>& paramLines) {
    std::string buffer(1, static_cast<char>(isc_dpb_version1));
    for (const std::string& line : paramLines) {
        // Only the first equals sign splits the line: "password=a=b" gives the value "a=b".
        // Without one, the whole line is the name and the value is empty.
        const auto equals = line.find('=');
        const std::string name = line.substr(0, equals);
        char item = 0;
        if (name == "user_name") {
            item = isc_dpb_user_name;
        } else if (name == "password") {
            item = isc_dpb_password;
        } else {
            throw DatabaseError::client("Unknown connection parameter: " + name);
        }
        const std::string value = equals == std::string::npos ? "" : line.substr(equals + 1);
        if (value.size() > 255) {
            // The length goes into one byte; the value itself stays out of the message.
            throw DatabaseError::client("The connection parameter " + name +
                                        " is longer than 255 bytes");
        }
        buffer += item;
        buffer += static_cast<char>(value.size());
        buffer += value;
        // One user name and one password take at most 1 + 2 * 257 = 515 bytes. Repeated lines are
        // each appended, and only they can reach this limit.
        if (buffer.size() > kMaxDatabaseParameterBufferSize) {
            // A longer buffer would reach the client library with a wrong length.
            throw DatabaseError::client("The connection parameters take more than the " +
                                        std::to_string(kMaxDatabaseParameterBufferSize) +
                                        " bytes a connection can send");
        }
    }
    return buffer;
}

// Cuts off the leading isc_dpb_version1 byte and puts the two service version bytes in its place.
std::string buildServiceAttachBuffer(const std::vector<std::string>& paramLines) {
    // The items and their one-byte lengths are those of the database buffer.
    return std::string{static_cast<char>(isc_spb_version),
                       static_cast<char>(isc_spb_current_version)} +
           buildDatabaseParameterBuffer(paramLines).substr(1);
}

std::string buildBackupRequest(const std::string& database, const std::string& backupFile) {
    std::string request(1, static_cast<char>(isc_action_svc_backup));
    // The pairs hold pointers to the arguments, so the names are not copied for the loop.
    for (const auto& [item, value] :
         {std::pair{isc_spb_dbname, &database}, std::pair{isc_spb_bkp_file, &backupFile}}) {
        if (value->size() > 0xFFFF) {
            throw DatabaseError::client(
                "The name is longer than the 65535 bytes a service takes: " + *value);
        }
        // Two bytes of length, little-endian.
        request += static_cast<char>(item);
        // A name of 300 bytes, 0x012C, is sent as 2C 01. The check above guarantees that the high
        // part fits into one byte.
        request += static_cast<char>(value->size() & 0xFF);
        request += static_cast<char>(value->size() >> 8);
        request += *value;
    }
    return request;
}

std::string buildTransactionParameterBuffer() {
    return {static_cast<char>(isc_tpb_version3), static_cast<char>(isc_tpb_read_committed),
            static_cast<char>(isc_tpb_rec_version), static_cast<char>(isc_tpb_nowait)};
}

std::string buildReadOnlyTransactionParameterBuffer() {
    // The usual buffer names no access mode, so this item can simply be appended.
    return buildTransactionParameterBuffer() + static_cast<char>(isc_tpb_read);
}

std::string buildReservingTransactionParameterBuffer(const std::vector<std::string>& tables) {
    std::string buffer = buildTransactionParameterBuffer();
    // The name ABC adds six bytes: isc_tpb_lock_write, 3, the three letters and isc_tpb_protected.
    // An empty list leaves the usual buffer, which reserves nothing.
    for (const std::string& table : tables) {
        // The length has to fit into one byte. The name goes out exactly as given, without any
        // change of case.
        if (table.empty() || table.size() > 255) {
            throw DatabaseError::client("Table name not valid for a reservation: " + table);
        }
        buffer += static_cast<char>(isc_tpb_lock_write);
        buffer += static_cast<char>(table.size());
        buffer += table;
        buffer += static_cast<char>(isc_tpb_protected);
    }
    return buffer;
}

}  // namespace db
