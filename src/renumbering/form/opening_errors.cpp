/*
 * Chooses the operator's first line for a database that failed to open, judging by the engine's
 * status codes and never by its message text. One error can carry several codes at once, so the
 * tests run from the particular to the general and the first match decides. An empty answer means
 * that no advice fits, and the caller then passes on the engine's error as it came.
 */
#include "renumbering/form/opening_errors.h"

#include "database/database_name.h"
#include "texts/opening_texts.h"

namespace renumbering {

namespace {

bool isAscii(const std::string& text) {
    for (const char c : text) {
        // The cast is needed where char is signed: a byte such as 0xC3 would be negative there and
        // pass for ASCII.
        if (static_cast<unsigned char>(c) >= 0x80) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::string openingAdvice(const db::DatabaseError& error, OpeningStep step, const std::string& side,
                          const std::string& databaseName, const std::string& table,
                          const OpeningContext& context) {
    if (error.kind() != db::DatabaseError::Kind::Server) {
        return {};
    }
    const texts::Front front = context.front;
    if (step == OpeningStep::Table) {
        // The data set reads only that table: an unknown table is the database's.
        return error.hasStatusCode(isc_dsql_relation_err)
                   ? texts::tableMissing(side, databaseName, table, front)
                   : std::string();
    }
    // A name of plain ASCII cannot be what failed to convert, so in that case the tests below go
    // on.
    if (error.hasStatusCode(isc_transliteration_failed) && !isAscii(databaseName)) {
        return texts::nameNotInLocale(side, databaseName, front);
    }
    if (error.hasStatusCode(isc_login)) {
        return texts::loginRefused(side, databaseName, context.credentialsFile, front);
    }
    if (error.hasStatusCode(isc_shutdown)) {
        return texts::databaseShutDown(side, databaseName, front);
    }
    if (error.hasStatusCode(isc_already_opened)) {
        return texts::openedByServer(side, databaseName, front);
    }
    if (error.hasStatusCode(isc_bad_db_format)) {
        return texts::notADatabase(side, databaseName, front);
    }
    // A general code that comes with a more precise one, which is why shutdown, a file held by a
    // server and a bad format are tested before it.
    if (error.hasStatusCode(isc_io_error)) {
        // The file did not open at all; or it opened and could not be read as a
        // database (a file shorter than the header: "File size is less than
        // expected").
        if (error.hasStatusCode(isc_io_open_err)) {
            return texts::fileNotOpened(side, databaseName, front);
        }
        return error.hasStatusCode(isc_random) || error.hasStatusCode(isc_io_read_err)
                   ? texts::notADatabase(side, databaseName, front)
                   : std::string();
    }
    if (error.hasStatusCode(isc_network_error)) {
        const db::ServerAddress address = db::serverAddress(databaseName);
        // Without a host in the name there is no server to speak of in the advice.
        if (address.host.empty()) {
            return {};
        }
        // A host whose name cannot be resolved is told apart from one that was found but did not
        // accept the connection; only the latter advice needs the port.
        if (error.hasStatusCode(isc_host_unknown) || error.hasStatusCode(isc_net_lookup_err)) {
            return texts::hostUnknown(side, databaseName, address.host, front);
        }
        return error.hasStatusCode(isc_net_connect_err)
                   ? texts::serverNotAnswering(side, databaseName, address.host, address.port,
                                               front)
                   : std::string();
    }
    return {};
}

}  // namespace renumbering
