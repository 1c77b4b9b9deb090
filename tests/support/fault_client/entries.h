#pragma once

// Every entry point that the fault library exports and passes through: those the
// program resolves, and those that tests or later changes may use. Each needs its
// wrapper in entry_points.cpp.
#define FAULT_CLIENT_ENTRIES(X)    \
    X(isc_attach_database)         \
    X(isc_detach_database)         \
    X(isc_create_database)         \
    X(isc_drop_database)           \
    X(isc_database_info)           \
    X(fb_ping)                     \
    X(fb_cancel_operation)         \
    X(isc_start_transaction)       \
    X(isc_start_multiple)          \
    X(isc_transaction_info)        \
    X(isc_prepare_transaction)     \
    X(isc_commit_transaction)      \
    X(isc_commit_retaining)        \
    X(isc_rollback_transaction)    \
    X(isc_rollback_retaining)      \
    X(isc_dsql_allocate_statement) \
    X(isc_dsql_alloc_statement2)   \
    X(isc_dsql_prepare)            \
    X(isc_dsql_describe)           \
    X(isc_dsql_describe_bind)      \
    X(isc_dsql_execute)            \
    X(isc_dsql_execute2)           \
    X(isc_dsql_execute_immediate)  \
    X(isc_dsql_exec_immed2)        \
    X(isc_dsql_fetch)              \
    X(isc_dsql_free_statement)     \
    X(isc_dsql_set_cursor_name)    \
    X(isc_dsql_sql_info)           \
    X(isc_open_blob2)              \
    X(isc_create_blob2)            \
    X(isc_get_segment)             \
    X(isc_put_segment)             \
    X(isc_close_blob)              \
    X(isc_cancel_blob)             \
    X(isc_blob_info)               \
    X(isc_service_attach)          \
    X(isc_service_start)           \
    X(isc_service_query)           \
    X(isc_service_detach)          \
    X(fb_interpret)                \
    X(fb_sqlstate)                 \
    X(isc_sqlcode)                 \
    X(isc_sql_interprete)          \
    X(isc_vax_integer)             \
    X(isc_portable_integer)        \
    X(isc_decode_sql_date)         \
    X(isc_decode_sql_time)         \
    X(isc_decode_timestamp)        \
    X(isc_encode_sql_date)         \
    X(isc_encode_sql_time)         \
    X(isc_encode_timestamp)
