#pragma once

#include <ibase.h>

#include <memory>
#include <string>

namespace db {

// Every entry point of the client library that the program uses, resolved by name
// when the library is loaded.
struct ClientApi {
    decltype(&isc_attach_database) attach_database;
    decltype(&isc_detach_database) detach_database;
    decltype(&isc_database_info) database_info;
    decltype(&isc_start_transaction) start_transaction;
    decltype(&isc_commit_transaction) commit_transaction;
    decltype(&isc_commit_retaining) commit_retaining;
    decltype(&isc_rollback_transaction) rollback_transaction;
    decltype(&isc_rollback_retaining) rollback_retaining;
    decltype(&isc_dsql_allocate_statement) dsql_allocate_statement;
    decltype(&isc_dsql_prepare) dsql_prepare;
    decltype(&isc_dsql_describe) dsql_describe;
    decltype(&isc_dsql_describe_bind) dsql_describe_bind;
    decltype(&isc_dsql_execute2) dsql_execute2;
    decltype(&isc_dsql_fetch) dsql_fetch;
    decltype(&isc_dsql_free_statement) dsql_free_statement;
    decltype(&isc_dsql_sql_info) dsql_sql_info;
    decltype(&isc_open_blob2) open_blob2;
    decltype(&isc_create_blob2) create_blob2;
    decltype(&isc_get_segment) get_segment;
    decltype(&isc_put_segment) put_segment;
    decltype(&isc_close_blob) close_blob;
    decltype(&isc_cancel_blob) cancel_blob;
    decltype(&fb_interpret) interpret;
    decltype(&isc_sqlcode) sqlcode;
    decltype(&isc_vax_integer) vax_integer;
    decltype(&isc_decode_sql_date) decode_sql_date;
    decltype(&isc_decode_sql_time) decode_sql_time;
    decltype(&isc_decode_timestamp) decode_timestamp;
};

// The loaded client library. The shared instance is the program's one piece of
// global state: loaded when the first data-access object is made, kept until exit.
class ClientLibrary {
public:
    // The platform's file name of the client library.
    static const char* defaultFileName();

    // Loads the default library on first use; throws DatabaseError (client kind)
    // when it cannot be loaded or lacks an entry point. A failed load is tried
    // again on the next call.
    static const ClientLibrary& shared();

    // Loads a library from a given file; for tests and tools.
    static std::unique_ptr<ClientLibrary> load(const std::string& fileName);

    ~ClientLibrary();
    ClientLibrary(const ClientLibrary&) = delete;
    ClientLibrary& operator=(const ClientLibrary&) = delete;

    const ClientApi& api() const { return api_; }

private:
    explicit ClientLibrary(void* handle) : handle_(handle) {}

    void* handle_;
    ClientApi api_{};
};

}  // namespace db
