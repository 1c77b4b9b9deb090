#pragma once

// Every entry point of the client library that the program may call, in one list:
// X(member of ClientApi, exported name, Required or Optional). Adding a line adds the
// member and its lookup together, so no member can be left unresolved.
//
// Required: the library does not load without it. Optional: called only by tools
// and tests (blob writing), to size a blob's text before it is read (done without
// when missing), by one option of the command line (the backup through
// the services manager) or not at all (the date decoders; values travel as their
// raw bytes); it stays null when missing, and a call site that needs it raises a
// client error naming it. Plain preprocessor text, so that C test code can use it.
#define DB_CLIENT_ENTRY_POINTS(X)                                     \
    X(attach_database, isc_attach_database, Required)                 \
    X(detach_database, isc_detach_database, Required)                 \
    X(database_info, isc_database_info, Required)                     \
    X(start_transaction, isc_start_transaction, Required)             \
    X(commit_transaction, isc_commit_transaction, Required)           \
    X(commit_retaining, isc_commit_retaining, Required)               \
    X(rollback_transaction, isc_rollback_transaction, Required)       \
    X(rollback_retaining, isc_rollback_retaining, Required)           \
    X(dsql_allocate_statement, isc_dsql_allocate_statement, Required) \
    X(dsql_prepare, isc_dsql_prepare, Required)                       \
    X(dsql_describe, isc_dsql_describe, Required)                     \
    X(dsql_describe_bind, isc_dsql_describe_bind, Required)           \
    X(dsql_execute2, isc_dsql_execute2, Required)                     \
    X(dsql_fetch, isc_dsql_fetch, Required)                           \
    X(dsql_free_statement, isc_dsql_free_statement, Required)         \
    X(dsql_sql_info, isc_dsql_sql_info, Required)                     \
    X(open_blob2, isc_open_blob2, Required)                           \
    X(get_segment, isc_get_segment, Required)                         \
    X(close_blob, isc_close_blob, Required)                           \
    X(cancel_blob, isc_cancel_blob, Required)                         \
    X(interpret, fb_interpret, Required)                              \
    X(sqlcode, isc_sqlcode, Required)                                 \
    X(vax_integer, isc_vax_integer, Required)                         \
    X(create_blob2, isc_create_blob2, Optional)                       \
    X(put_segment, isc_put_segment, Optional)                         \
    X(blob_info, isc_blob_info, Optional)                             \
    X(service_attach, isc_service_attach, Optional)                   \
    X(service_start, isc_service_start, Optional)                     \
    X(service_query, isc_service_query, Optional)                     \
    X(service_detach, isc_service_detach, Optional)                   \
    X(decode_sql_date, isc_decode_sql_date, Optional)                 \
    X(decode_sql_time, isc_decode_sql_time, Optional)                 \
    X(decode_timestamp, isc_decode_timestamp, Optional)
