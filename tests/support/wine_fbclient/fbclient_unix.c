// The Unix side of the test-only fbclient.dll for wine (fbclient_windows.c): wine
// calls one of these per entry point, by its number, on the calling thread; each
// calls this machine's Firebird client (libfbclient) with the arguments it was
// handed. The client's own threads stay on this side.

#include <ibase.h>
#include <stdint.h>
#include <time.h>

#include "bridge_call.h"

typedef int NTSTATUS;
typedef NTSTATUS (*unixlib_entry_t)(void* arguments);

// An argument as the parameter's type: a pointer, or an integer narrowed to it.
#define PTR(type, index) ((type)c->argument[index].pointer)
#define INT(type, index) ((type)c->argument[index].integer)

#define ENTRY(symbol, ...)                           \
    static NTSTATUS call_##symbol(void* arguments) { \
        struct bridge_call* c = arguments;           \
        c->result = (int64_t)symbol(__VA_ARGS__);    \
        return 0;                                    \
    }

ENTRY(isc_attach_database, PTR(ISC_STATUS*, 0), INT(short, 1), PTR(const char*, 2),
      PTR(isc_db_handle*, 3), INT(short, 4), PTR(const char*, 5))
ENTRY(isc_detach_database, PTR(ISC_STATUS*, 0), PTR(isc_db_handle*, 1))
ENTRY(isc_database_info, PTR(ISC_STATUS*, 0), PTR(isc_db_handle*, 1), INT(short, 2),
      PTR(const char*, 3), INT(short, 4), PTR(char*, 5))
ENTRY(isc_commit_transaction, PTR(ISC_STATUS*, 0), PTR(isc_tr_handle*, 1))
ENTRY(isc_commit_retaining, PTR(ISC_STATUS*, 0), PTR(isc_tr_handle*, 1))
ENTRY(isc_rollback_transaction, PTR(ISC_STATUS*, 0), PTR(isc_tr_handle*, 1))
ENTRY(isc_rollback_retaining, PTR(ISC_STATUS*, 0), PTR(isc_tr_handle*, 1))
ENTRY(isc_dsql_allocate_statement, PTR(ISC_STATUS*, 0), PTR(isc_db_handle*, 1),
      PTR(isc_stmt_handle*, 2))
ENTRY(isc_dsql_prepare, PTR(ISC_STATUS*, 0), PTR(isc_tr_handle*, 1), PTR(isc_stmt_handle*, 2),
      INT(unsigned short, 3), PTR(const char*, 4), INT(unsigned short, 5), PTR(XSQLDA*, 6))
ENTRY(isc_dsql_describe, PTR(ISC_STATUS*, 0), PTR(isc_stmt_handle*, 1), INT(unsigned short, 2),
      PTR(XSQLDA*, 3))
ENTRY(isc_dsql_describe_bind, PTR(ISC_STATUS*, 0), PTR(isc_stmt_handle*, 1), INT(unsigned short, 2),
      PTR(XSQLDA*, 3))
ENTRY(isc_dsql_execute2, PTR(ISC_STATUS*, 0), PTR(isc_tr_handle*, 1), PTR(isc_stmt_handle*, 2),
      INT(unsigned short, 3), PTR(const XSQLDA*, 4), PTR(const XSQLDA*, 5))
ENTRY(isc_dsql_fetch, PTR(ISC_STATUS*, 0), PTR(isc_stmt_handle*, 1), INT(unsigned short, 2),
      PTR(const XSQLDA*, 3))
ENTRY(isc_dsql_free_statement, PTR(ISC_STATUS*, 0), PTR(isc_stmt_handle*, 1),
      INT(unsigned short, 2))
ENTRY(isc_dsql_sql_info, PTR(ISC_STATUS*, 0), PTR(isc_stmt_handle*, 1), INT(short, 2),
      PTR(const char*, 3), INT(short, 4), PTR(char*, 5))
ENTRY(isc_open_blob2, PTR(ISC_STATUS*, 0), PTR(isc_db_handle*, 1), PTR(isc_tr_handle*, 2),
      PTR(isc_blob_handle*, 3), PTR(ISC_QUAD*, 4), INT(ISC_USHORT, 5), PTR(const ISC_UCHAR*, 6))
ENTRY(isc_get_segment, PTR(ISC_STATUS*, 0), PTR(isc_blob_handle*, 1), PTR(unsigned short*, 2),
      INT(unsigned short, 3), PTR(char*, 4))
ENTRY(isc_close_blob, PTR(ISC_STATUS*, 0), PTR(isc_blob_handle*, 1))
ENTRY(isc_cancel_blob, PTR(ISC_STATUS*, 0), PTR(isc_blob_handle*, 1))
ENTRY(fb_interpret, PTR(char*, 0), INT(unsigned int, 1), PTR(const ISC_STATUS**, 2))
ENTRY(isc_sqlcode, PTR(const ISC_STATUS*, 0))
ENTRY(isc_vax_integer, PTR(const char*, 0), INT(short, 1))
ENTRY(isc_create_blob2, PTR(ISC_STATUS*, 0), PTR(isc_db_handle*, 1), PTR(isc_tr_handle*, 2),
      PTR(isc_blob_handle*, 3), PTR(ISC_QUAD*, 4), INT(short, 5), PTR(const char*, 6))
ENTRY(isc_put_segment, PTR(ISC_STATUS*, 0), PTR(isc_blob_handle*, 1), INT(unsigned short, 2),
      PTR(const char*, 3))
ENTRY(isc_blob_info, PTR(ISC_STATUS*, 0), PTR(isc_blob_handle*, 1), INT(short, 2),
      PTR(const char*, 3), INT(short, 4), PTR(char*, 5))
ENTRY(isc_service_attach, PTR(ISC_STATUS*, 0), INT(unsigned short, 1), PTR(const char*, 2),
      PTR(isc_svc_handle*, 3), INT(unsigned short, 4), PTR(const char*, 5))
ENTRY(isc_service_start, PTR(ISC_STATUS*, 0), PTR(isc_svc_handle*, 1), PTR(isc_resv_handle*, 2),
      INT(unsigned short, 3), PTR(const char*, 4))
ENTRY(isc_service_query, PTR(ISC_STATUS*, 0), PTR(isc_svc_handle*, 1), PTR(isc_resv_handle*, 2),
      INT(unsigned short, 3), PTR(const char*, 4), INT(unsigned short, 5), PTR(const char*, 6),
      INT(unsigned short, 7), PTR(char*, 8))
ENTRY(isc_service_detach, PTR(ISC_STATUS*, 0), PTR(isc_svc_handle*, 1))

// The client's block for isc_start_multiple: this side's own layout of the list
// that the Windows caller passed as variable arguments.
struct transaction_database {
    isc_db_handle* database;
    int length;
    const char* parameters;
};

static NTSTATUS call_isc_start_transaction(void* arguments) {
    struct bridge_call* c = arguments;
    const short count = INT(short, 2);
    // A count out of range goes as it is, for the client's own answer to it.
    const int listed = count > 0 && count <= bridge_max_transaction_databases ? count : 0;
    struct transaction_database list[bridge_max_transaction_databases];
    for (int i = 0; i < listed; ++i) {
        list[i].database = (isc_db_handle*)c->databases[i].handle;
        list[i].length = (int)c->databases[i].length;
        list[i].parameters = c->databases[i].parameters;
    }
    c->result = isc_start_multiple(PTR(ISC_STATUS*, 0), PTR(isc_tr_handle*, 1), count,
                                   listed > 0 ? list : NULL);
    return 0;
}

// The Windows struct tm: the nine ints that begin the Unix one.
struct windows_tm {
    int tm_sec, tm_min, tm_hour, tm_mday, tm_mon, tm_year, tm_wday, tm_yday, tm_isdst;
};

#define DECODER(symbol, type)                                                    \
    static NTSTATUS call_##symbol(void* arguments) {                             \
        struct bridge_call* c = arguments;                                       \
        struct tm time = {0};                                                    \
        symbol(PTR(const type*, 0), &time);                                      \
        *PTR(struct windows_tm*, 1) = (struct windows_tm){                       \
            time.tm_sec,  time.tm_min,  time.tm_hour, time.tm_mday, time.tm_mon, \
            time.tm_year, time.tm_wday, time.tm_yday, time.tm_isdst};            \
        return 0;                                                                \
    }
DECODER(isc_decode_sql_date, ISC_DATE)
DECODER(isc_decode_sql_time, ISC_TIME)
DECODER(isc_decode_timestamp, ISC_TIMESTAMP)

// In the order of bridge_call_number.
// The name by which wine finds the table.
// NOLINTNEXTLINE(bugprone-reserved-identifier)
__attribute__((visibility("default"))) const unixlib_entry_t __wine_unix_call_funcs[] = {
#define BRIDGE_ENTRY(member, symbol, kind) call_##symbol,
    DB_CLIENT_ENTRY_POINTS(BRIDGE_ENTRY)
#undef BRIDGE_ENTRY
};
