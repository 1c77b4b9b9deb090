// The Unix side of the test-only fbclient.dll for wine (fbclient_windows.c): wine
// calls one of these per entry point, by its number, on the calling thread; each
// calls this machine's Firebird client (libfbclient) with the arguments it was
// handed. The client's own threads stay on this side.

#include <ibase.h>
#include <stdint.h>
#include <string.h>
#include <time.h>

#include "bridge_call.h"

typedef int NTSTATUS;
typedef NTSTATUS (*unixlib_entry_t)(void* arguments);

#define ARG(call, type, index) ((type)(uintptr_t)(call)->argument[index])

#define ENTRY(symbol, ...)                           \
    static NTSTATUS call_##symbol(void* arguments) { \
        struct bridge_call* c = arguments;           \
        c->result = (int64_t)symbol(__VA_ARGS__);    \
        return 0;                                    \
    }

ENTRY(isc_attach_database, ARG(c, ISC_STATUS*, 0), ARG(c, short, 1), ARG(c, const char*, 2),
      ARG(c, isc_db_handle*, 3), ARG(c, short, 4), ARG(c, const char*, 5))
ENTRY(isc_detach_database, ARG(c, ISC_STATUS*, 0), ARG(c, isc_db_handle*, 1))
ENTRY(isc_database_info, ARG(c, ISC_STATUS*, 0), ARG(c, isc_db_handle*, 1), ARG(c, short, 2),
      ARG(c, const char*, 3), ARG(c, short, 4), ARG(c, char*, 5))
ENTRY(isc_commit_transaction, ARG(c, ISC_STATUS*, 0), ARG(c, isc_tr_handle*, 1))
ENTRY(isc_commit_retaining, ARG(c, ISC_STATUS*, 0), ARG(c, isc_tr_handle*, 1))
ENTRY(isc_rollback_transaction, ARG(c, ISC_STATUS*, 0), ARG(c, isc_tr_handle*, 1))
ENTRY(isc_rollback_retaining, ARG(c, ISC_STATUS*, 0), ARG(c, isc_tr_handle*, 1))
ENTRY(isc_dsql_allocate_statement, ARG(c, ISC_STATUS*, 0), ARG(c, isc_db_handle*, 1),
      ARG(c, isc_stmt_handle*, 2))
ENTRY(isc_dsql_prepare, ARG(c, ISC_STATUS*, 0), ARG(c, isc_tr_handle*, 1),
      ARG(c, isc_stmt_handle*, 2), ARG(c, unsigned short, 3), ARG(c, const char*, 4),
      ARG(c, unsigned short, 5), ARG(c, XSQLDA*, 6))
ENTRY(isc_dsql_describe, ARG(c, ISC_STATUS*, 0), ARG(c, isc_stmt_handle*, 1),
      ARG(c, unsigned short, 2), ARG(c, XSQLDA*, 3))
ENTRY(isc_dsql_describe_bind, ARG(c, ISC_STATUS*, 0), ARG(c, isc_stmt_handle*, 1),
      ARG(c, unsigned short, 2), ARG(c, XSQLDA*, 3))
ENTRY(isc_dsql_execute2, ARG(c, ISC_STATUS*, 0), ARG(c, isc_tr_handle*, 1),
      ARG(c, isc_stmt_handle*, 2), ARG(c, unsigned short, 3), ARG(c, const XSQLDA*, 4),
      ARG(c, const XSQLDA*, 5))
ENTRY(isc_dsql_fetch, ARG(c, ISC_STATUS*, 0), ARG(c, isc_stmt_handle*, 1),
      ARG(c, unsigned short, 2), ARG(c, const XSQLDA*, 3))
ENTRY(isc_dsql_free_statement, ARG(c, ISC_STATUS*, 0), ARG(c, isc_stmt_handle*, 1),
      ARG(c, unsigned short, 2))
ENTRY(isc_dsql_sql_info, ARG(c, ISC_STATUS*, 0), ARG(c, isc_stmt_handle*, 1), ARG(c, short, 2),
      ARG(c, const char*, 3), ARG(c, short, 4), ARG(c, char*, 5))
ENTRY(isc_open_blob2, ARG(c, ISC_STATUS*, 0), ARG(c, isc_db_handle*, 1), ARG(c, isc_tr_handle*, 2),
      ARG(c, isc_blob_handle*, 3), ARG(c, ISC_QUAD*, 4), ARG(c, ISC_USHORT, 5),
      ARG(c, const ISC_UCHAR*, 6))
ENTRY(isc_get_segment, ARG(c, ISC_STATUS*, 0), ARG(c, isc_blob_handle*, 1),
      ARG(c, unsigned short*, 2), ARG(c, unsigned short, 3), ARG(c, char*, 4))
ENTRY(isc_close_blob, ARG(c, ISC_STATUS*, 0), ARG(c, isc_blob_handle*, 1))
ENTRY(isc_cancel_blob, ARG(c, ISC_STATUS*, 0), ARG(c, isc_blob_handle*, 1))
ENTRY(fb_interpret, ARG(c, char*, 0), ARG(c, unsigned int, 1), ARG(c, const ISC_STATUS**, 2))
ENTRY(isc_sqlcode, ARG(c, const ISC_STATUS*, 0))
ENTRY(isc_vax_integer, ARG(c, const char*, 0), ARG(c, short, 1))
ENTRY(isc_create_blob2, ARG(c, ISC_STATUS*, 0), ARG(c, isc_db_handle*, 1),
      ARG(c, isc_tr_handle*, 2), ARG(c, isc_blob_handle*, 3), ARG(c, ISC_QUAD*, 4),
      ARG(c, short, 5), ARG(c, const char*, 6))
ENTRY(isc_put_segment, ARG(c, ISC_STATUS*, 0), ARG(c, isc_blob_handle*, 1),
      ARG(c, unsigned short, 2), ARG(c, const char*, 3))

// The client's block for isc_start_multiple: this side's own layout of the list
// that the Windows caller passed as variable arguments.
struct transaction_database {
    isc_db_handle* database;
    int length;
    const char* parameters;
};

static NTSTATUS call_isc_start_transaction(void* arguments) {
    struct bridge_call* c = arguments;
    const short count = ARG(c, short, 2);
    // A count out of range goes as it is, for the client's own answer to it.
    const int listed = count > 0 && count <= bridge_max_transaction_databases ? count : 0;
    struct transaction_database list[bridge_max_transaction_databases];
    for (int i = 0; i < listed; ++i) {
        list[i].database = (isc_db_handle*)(uintptr_t)c->databases[3 * i];
        list[i].length = (int)c->databases[3 * i + 1];
        list[i].parameters = (const char*)(uintptr_t)c->databases[3 * i + 2];
    }
    c->result = isc_start_multiple(ARG(c, ISC_STATUS*, 0), ARG(c, isc_tr_handle*, 1), count,
                                   listed > 0 ? list : NULL);
    return 0;
}

// The Windows struct tm: the nine ints that begin the Unix one.
enum { windows_tm_size = 9 * sizeof(int) };

#define DECODER(symbol, type)                             \
    static NTSTATUS call_##symbol(void* arguments) {      \
        struct bridge_call* c = arguments;                \
        struct tm time;                                   \
        memset(&time, 0, sizeof time);                    \
        symbol(ARG(c, const type*, 0), &time);            \
        memcpy(ARG(c, void*, 1), &time, windows_tm_size); \
        return 0;                                         \
    }

DECODER(isc_decode_sql_date, ISC_DATE)
DECODER(isc_decode_sql_time, ISC_TIME)
DECODER(isc_decode_timestamp, ISC_TIMESTAMP)

// In the order of bridge_call_number.
__attribute__((visibility("default"))) const unixlib_entry_t __wine_unix_call_funcs[] = {
#define BRIDGE_ENTRY(member, symbol, kind) call_##symbol,
    DB_CLIENT_ENTRY_POINTS(BRIDGE_ENTRY)
#undef BRIDGE_ENTRY
};
