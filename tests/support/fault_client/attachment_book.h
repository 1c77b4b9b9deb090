#pragma once

#include <ibase.h>

namespace fault_client {

// Which attachment a database or statement handle belongs to, for the log: each
// attach or create call is given the next number, 1 for the first, and the handles
// made on that attachment carry it. 0 stands for a handle this library did not see
// made.
namespace attachment_book {

unsigned long nextAttachment();
void attached(isc_db_handle database, unsigned long attachment);
void detached(isc_db_handle database);
unsigned long ofDatabase(const isc_db_handle* database);
void statementMade(isc_stmt_handle statement, unsigned long attachment);
unsigned long ofStatement(const isc_stmt_handle* statement);

}  // namespace attachment_book

}  // namespace fault_client
