#pragma once

#include <cstdint>
#include <string>

namespace db {
class Connection;
}

namespace bench {

// One number of isc_database_info; -1 when the reply does not hold it.
std::int64_t databaseInfo(db::Connection& connection, char item);

// Forced writes as the database header says, to be sure which mode was measured.
std::string forcedWritesOf(db::Connection& connection);

// Pages the engine has written to the file since it was attached. With forced
// writes each is a synchronous write, which is where a run's time goes.
std::int64_t pageWrites(db::Connection& connection);

}  // namespace bench
