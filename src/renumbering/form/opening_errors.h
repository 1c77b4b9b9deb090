#pragma once

#include <string>

#include "database/database_error.h"
#include "texts/operator_texts.h"

namespace renumbering {

// Who opens the databases, for the words of what to do next, and the credentials
// setting in use, named when a server refuses them ("" when it is not known).
struct OpeningContext {
    texts::Front front = texts::Front::Window;
    std::string credentialsFile;
};

// A database that did not open for one of the common reasons (the two databases
// swapped, a file that is no database, a file a server holds, a database shut down,
// a refused login, a server that does not answer), with the program's first line
// before the engine's text. Told apart by the status codes.
class OpeningError : public db::DatabaseError {
public:
    OpeningError(const std::string& message, const db::DatabaseError& cause)
        : db::DatabaseError(message, cause.sqlCode(), cause.statusCodes()) {}
};

// Which step of one side's opening failed: the attach, or the data set over the table
// that the database must hold.
enum class OpeningStep { Attach, Table };

// The program's first line for the error, or "" when it is not one of the common
// reasons (a client error, whose text is fixed, never is). side: texts::kPatientsRole
// or texts::kConfigRole; table: the table that side's data set reads.
std::string openingAdvice(const db::DatabaseError& error, OpeningStep step, const std::string& side,
                          const std::string& databaseName, const std::string& table,
                          const OpeningContext& context);

}  // namespace renumbering
