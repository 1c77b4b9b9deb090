/*
 * Ties the list of table names to the connection and attachment it was read from.
 */
#include "renumbering/settings/appointment_tables.h"

#include "database/connection.h"

namespace renumbering {

void AgendaTables::clear() {
    names_.clear();
    source_ = nullptr;
    sourceAttachment_ = 0;
}

void AgendaTables::markLoadedFrom(const db::Connection& connection) {
    source_ = &connection;
    sourceAttachment_ = connection.attachmentSerial();
}

bool AgendaTables::belongsTo(const db::Connection& connection) const {
    // The address alone is not enough, because the same connection object may since have been
    // attached again.
    return source_ == &connection && connection.connected() &&
           sourceAttachment_ == connection.attachmentSerial();
}

}  // namespace renumbering
