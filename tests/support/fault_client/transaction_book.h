#pragma once

#include <ibase.h>

#include <vector>

namespace fault_client {

// The transactions that the real client holds, with their databases: after a
// simulated lost connection, a detach must first roll back what the server would
// have dropped with the connection.
namespace transaction_book {

void started(isc_tr_handle transaction, const std::vector<isc_db_handle>& databases);
void ended(isc_tr_handle transaction);
// Forgets and returns the transactions that involve the database.
std::vector<isc_tr_handle> takeAllOf(isc_db_handle database);

}  // namespace transaction_book

}  // namespace fault_client
