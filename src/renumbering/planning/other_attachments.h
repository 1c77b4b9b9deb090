#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "database/connection.h"

namespace renumbering {

// Another client attached to a database: rows it books during a run, under a
// patient's old code, are not in the run's ownership snapshot.
struct OtherAttachment {
    std::string remoteAddress;  // as the server reports it, "host/port"; "" when local
    std::string remoteProcess;  // the client's program, often a full path; "" if unknown
    std::string user;
};

// The attachments to the connection's database other than this one, this process's
// own embedded ones and the server's system ones, read from the monitoring tables in
// a read-only transaction of its own (their snapshot is frozen for a transaction's
// whole life). A user without administrator rights sees only its own user's
// attachments. Throws DatabaseError when the connection is closed or the server has
// no monitoring tables.
std::vector<OtherAttachment> otherAttachments(db::Connection& connection);

// The connection's user, when the monitoring tables show it only its own user's
// attachments; nothing when it sees every client. On the embedded engine no other
// process can open the file; on a server only the administrator, the database's
// owner and the RDB$ADMIN role see (and may end) other users' attachments. Throws
// DatabaseError.
std::optional<std::string> userSeeingOnlyItsOwn(db::Connection& connection);

// Names come from other clients and can be of any length: control characters
// become "?", and a text over maxBytes is cut, never inside a UTF-8 sequence.
std::string printableName(std::string_view text, std::size_t maxBytes = 64);
// "HOST (PROGRAM)" as the operator's texts name a workstation.
std::string attachmentSourceText(const OtherAttachment& attachment);

// The one line for the confirmation box naming the other attachments of both
// databases, or "" when there are none.
// appointments: whether the run reserves the appointment tables too.
std::string otherAttachmentsWarning(const std::vector<OtherAttachment>& patients,
                                    const std::vector<OtherAttachment>& config, bool appointments);

}  // namespace renumbering
