#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "database/connection.h"
#include "database/transaction.h"

namespace renumbering {

// A conversion at work marks its attachments, from before it reserves the tables to
// its end, so that another run refused by its reservation or its lock can tell that
// the holder is a conversion, name it and say since when it holds, even before it
// has recorded itself or after its workstation went silent. The mark is a session
// variable of the attachment, seen by others in the monitoring tables; it goes with
// the attachment.
class ConversionMark {
public:
    // Marks the connection's attachment with this workstation and the present time,
    // through the transaction, when it is active (a session variable is no data: no
    // transaction of its own, nothing to commit). Never throws: without the mark a
    // refusal is only less precise. Both must outlive the mark.
    ConversionMark(db::Connection& connection, db::Transaction& transaction);
    // Takes the mark back if the attachment is still there, through the transaction
    // (started again by then); never throws.
    ~ConversionMark();
    ConversionMark(const ConversionMark&) = delete;
    ConversionMark& operator=(const ConversionMark&) = delete;

private:
    db::Connection& connection_;
    db::Transaction& transaction_;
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
