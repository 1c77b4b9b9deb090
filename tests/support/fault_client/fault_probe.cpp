// A small client of the data-access layer for the fault library's tests, run as a
// child process:
//   fault_probe <client library> <database> <rows> <dialect> [--keep-going]
// It loads the client library from the given file ("-" for the default name, looked
// up as the program does), counts the rows of T, then inserts rows 1..<rows> into T,
// each followed by a commit with retaining, printing "committed <i>" after each.
// At the end it commits and prints "done". A failure prints "error_codes:",
// "lost_connection:", "update_conflict:" and "error_message:" lines, rolls back and
// exits with 2; with --keep-going a failed commit prints "failed <i>" and the run
// goes on.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>

#include "database/client_library.h"
#include "database/connection.h"
#include "database/database_error.h"
#include "database/sql_statement.h"
#include "database/transaction.h"
#include "support/firebird_tools.h"

namespace {

void report(const db::DatabaseError& error) {
    std::cout << "error_codes:";
    for (const ISC_STATUS code : error.statusCodes()) {
        std::cout << ' ' << code;
    }
    std::cout << "\nlost_connection: " << (error.isLostConnection() ? "yes" : "no")
              << "\nupdate_conflict: " << (error.hasStatusCode(isc_update_conflict) ? "yes" : "no")
              << "\nerror_message: " << error.what() << std::endl;
}

int run(const db::ClientLibrary& library, const std::string& database, int rows, int dialect,
        bool keepGoing) {
    db::Connection connection(library, dialect);
    connection.setDatabaseName(database);
    connection.setParams(testing_support::testCredentials());
    db::Transaction transaction(connection);
    try {
        connection.setConnected(true);
        transaction.start();
        db::SqlStatement statement(connection, transaction);
        statement.setText("select count(*) from T");
        statement.execute();
        if (statement.fetch()) {
            std::cout << "rows_before " << statement.value(0).asText() << std::endl;
        }
        statement.close();
        for (int i = 1; i <= rows; ++i) {
            statement.setText("insert into T (ID) values (" + std::to_string(i) + ")");
            statement.execute();
            try {
                transaction.commitRetaining();
            } catch (const db::DatabaseError& error) {
                if (!keepGoing) {
                    throw;
                }
                std::cout << "failed " << i << std::endl;
                continue;
            }
            std::cout << "committed " << i << std::endl;
        }
        transaction.commit();
        connection.setConnected(false);
    } catch (const db::DatabaseError& error) {
        report(error);
        // The destructor would commit; nothing after the failure may be kept.
        if (transaction.active()) {
            try {
                transaction.rollback();
            } catch (const db::DatabaseError&) {
            }
        }
        return 2;
    }
    std::cout << "done" << std::endl;
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string keepGoing = "--keep-going";
    if (argc != 5 && !(argc == 6 && argv[5] == keepGoing)) {
        std::cerr << "usage: fault_probe <client library>|- <database> <rows> <dialect>"
                     " [--keep-going]\n";
        return 64;
    }
    try {
        const std::string file = argv[1];
        std::unique_ptr<db::ClientLibrary> library =
            db::ClientLibrary::load(file == "-" ? db::ClientLibrary::defaultFileName() : file);
        return run(*library, argv[2], std::atoi(argv[3]), std::atoi(argv[4]), argc == 6);
    } catch (const std::exception& error) {
        std::cout << "error_message: " << error.what() << std::endl;
        return 3;
    }
}
