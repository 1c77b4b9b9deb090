#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "database/connection.h"

namespace renumbering {

// A conversion at work marks its attachments, from before it reserves the tables to
// its end, so that another run refused by its reservation or its lock can tell that
// the holder is a conversion, name it and say since when it holds, even before it
// has recorded itself or after its workstation went silent. The mark is a session
// variable of the attachment, seen by others in the monitoring tables; it goes with
// the attachment.
class ConversionMark {
public:
    // Marks the connection's attachment (when it is open) with this workstation and
    // the present time. Never throws: without the mark a refusal is only less precise.
    explicit ConversionMark(db::Connection& connection);
    // Takes the mark back if the attachment is still there; never throws.
    ~ConversionMark();
    ConversionMark(const ConversionMark&) = delete;
    ConversionMark& operator=(const ConversionMark&) = delete;

private:
    db::Connection& connection_;
    bool marked_ = false;
};

// Another attachment to the same database that carries the mark, as the monitoring
// tables show it.
struct MarkedConversion {
    std::int64_t attachmentId = 0;
    std::string since;  // when it marked itself, "YYYY-MM-DD HH:MM:SS" in its local time
    std::string hostName;
    std::string osUser;
    std::string remoteAddress;  // "host/port"; "" when unknown
    std::string databaseUser;
};

// The first other marked attachment, or nothing (none, the monitoring tables not
// readable, or a user who sees only its own attachments and not that one). Never
// throws.
std::optional<MarkedConversion> markedConversion(db::Connection& connection);

// The sentences that name it, say since when it holds and what the operator can do:
// wait for it, or, if its workstation stopped or lost the network, wait until the
// server drops the dead connection or end that attachment on the server with the
// command given. role names the database ("dei pazienti").
std::string markedConversionText(const MarkedConversion& conversion, const std::string& role);

}  // namespace renumbering
