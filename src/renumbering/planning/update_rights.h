#pragma once

#include <string>

namespace db {
class Connection;
class Transaction;
}  // namespace db

namespace renumbering {

// Whether the run can change the BADGE column of a table, found out as the run would
// find it out, before any change: an update of no row, which the server refuses for
// lack of the UPDATE right or for a view that cannot be updated. It writes nothing,
// so it may run in the run's own transaction. "" when it can, or when the table does
// not exist (the run passes over such a table); else the message that refuses the
// run. where names the database ("di configurazione").
std::string badgeUpdateProblem(db::Connection& connection, db::Transaction& transaction,
                               const std::string& table, const std::string& where);

}  // namespace renumbering
