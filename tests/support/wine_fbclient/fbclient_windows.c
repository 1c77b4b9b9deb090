// The Windows side of a test-only fbclient.dll for wine: every entry point that the
// program may call packs its arguments and hands them to the Unix side
// (fbclient_unix.c), which calls this machine's Firebird client. Wine loads it as a
// builtin DLL (marked by winebuild --builtin), with fbclient.so beside it.

#include <windows.h>

#include <ibase.h>
#include <stdarg.h>
#include <string.h>

#include "bridge_call.h"

// Wine's interface to a builtin DLL's Unix library (wine/unixlib.h, which Debian
// does not ship); the definitions are in wine's libwinecrt0.a.
typedef UINT64 unixlib_handle_t;
extern unixlib_handle_t __wine_unixlib_handle;
extern NTSTATUS(WINAPI* __wine_unix_call_dispatcher)(unixlib_handle_t, unsigned int, void*);
extern NTSTATUS WINAPI __wine_init_unix_call(void);

static NTSTATUS unixLibraryStatus = STATUS_DLL_NOT_FOUND;

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, void* reserved) {
    (void)instance;
    (void)reserved;
    if (reason == DLL_PROCESS_ATTACH) {
        unixLibraryStatus = __wine_init_unix_call();
        // Loaded without its Unix side (as a plain PE file): nothing could be called.
        return unixLibraryStatus == 0;
    }
    return TRUE;
}

#define ARG(x) ((uint64_t)(uintptr_t)(x))

static int64_t forward(enum bridge_call_number number, struct bridge_call* call) {
    __wine_unix_call_dispatcher(__wine_unixlib_handle, (unsigned int)number, call);
    return call->result;
}

#define FORWARD(type, symbol, ...)                         \
    do {                                                   \
        struct bridge_call call = {{__VA_ARGS__}, 0, {0}}; \
        return (type)forward(bridge_call_##symbol, &call); \
    } while (0)

// The Unix client opens a local database by its Unix name: a name with a drive
// letter is translated as wine sees that drive; others (a server's, a Unix path)
// go as they are. The name comes in the ANSI code page; the Unix name is UTF-8.
static char* unixName(short length, const ISC_SCHAR* name) {
    const int size = length != 0 ? length : (int)strlen(name);
    if (size < 3 || name[1] != ':' || (name[2] != '\\' && name[2] != '/')) {
        return NULL;
    }
    typedef char*(CDECL * UnixFileName)(LPCWSTR);
    UnixFileName toUnix = (UnixFileName)(void (*)(void))GetProcAddress(
        GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name");
    WCHAR wide[MAX_PATH];
    const int wideSize = MultiByteToWideChar(CP_ACP, 0, name, size, wide, MAX_PATH - 1);
    if (toUnix == NULL || wideSize <= 0) {
        return NULL;
    }
    wide[wideSize] = 0;
    return toUnix(wide);
}

ISC_STATUS ISC_EXPORT isc_attach_database(ISC_STATUS* status, short length, const ISC_SCHAR* name,
                                          isc_db_handle* database, short dpbLength,
                                          const ISC_SCHAR* dpb) {
    char* translated = unixName(length, name);
    struct bridge_call call = {
        {ARG(status), ARG(translated != NULL ? 0 : length),
         ARG(translated != NULL ? translated : name), ARG(database), ARG(dpbLength), ARG(dpb)},
        0,
        {0}};
    const ISC_STATUS result = (ISC_STATUS)forward(bridge_call_isc_attach_database, &call);
    if (translated != NULL) {
        HeapFree(GetProcessHeap(), 0, translated);
    }
    return result;
}

ISC_STATUS ISC_EXPORT isc_detach_database(ISC_STATUS* status, isc_db_handle* database) {
    FORWARD(ISC_STATUS, isc_detach_database, ARG(status), ARG(database));
}

ISC_STATUS ISC_EXPORT isc_database_info(ISC_STATUS* status, isc_db_handle* database,
                                        short itemsLength, const ISC_SCHAR* items,
                                        short bufferLength, ISC_SCHAR* buffer) {
    FORWARD(ISC_STATUS, isc_database_info, ARG(status), ARG(database), ARG(itemsLength), ARG(items),
            ARG(bufferLength), ARG(buffer));
}

// The Windows caller's variable list (handle, length, buffer per database) is read
// here; the Unix side makes the client's block of it.
ISC_STATUS ISC_EXPORT_VARARG isc_start_transaction(ISC_STATUS* status, isc_tr_handle* transaction,
                                                   short count, ...) {
    struct bridge_call call = {{ARG(status), ARG(transaction), ARG(count)}, 0, {0}};
    if (count > 0 && count <= bridge_max_transaction_databases) {
        va_list list;
        va_start(list, count);
        for (int i = 0; i < count; ++i) {
            call.databases[3 * i] = ARG(va_arg(list, isc_db_handle*));
            call.databases[3 * i + 1] = ARG(va_arg(list, int));
            call.databases[3 * i + 2] = ARG(va_arg(list, const char*));
        }
        va_end(list);
    }
    return (ISC_STATUS)forward(bridge_call_isc_start_transaction, &call);
}

ISC_STATUS ISC_EXPORT isc_commit_transaction(ISC_STATUS* status, isc_tr_handle* transaction) {
    FORWARD(ISC_STATUS, isc_commit_transaction, ARG(status), ARG(transaction));
}

ISC_STATUS ISC_EXPORT isc_commit_retaining(ISC_STATUS* status, isc_tr_handle* transaction) {
    FORWARD(ISC_STATUS, isc_commit_retaining, ARG(status), ARG(transaction));
}

ISC_STATUS ISC_EXPORT isc_rollback_transaction(ISC_STATUS* status, isc_tr_handle* transaction) {
    FORWARD(ISC_STATUS, isc_rollback_transaction, ARG(status), ARG(transaction));
}

ISC_STATUS ISC_EXPORT isc_rollback_retaining(ISC_STATUS* status, isc_tr_handle* transaction) {
    FORWARD(ISC_STATUS, isc_rollback_retaining, ARG(status), ARG(transaction));
}

ISC_STATUS ISC_EXPORT isc_dsql_allocate_statement(ISC_STATUS* status, isc_db_handle* database,
                                                  isc_stmt_handle* statement) {
    FORWARD(ISC_STATUS, isc_dsql_allocate_statement, ARG(status), ARG(database), ARG(statement));
}

ISC_STATUS ISC_EXPORT isc_dsql_prepare(ISC_STATUS* status, isc_tr_handle* transaction,
                                       isc_stmt_handle* statement, unsigned short length,
                                       const ISC_SCHAR* sql, unsigned short dialect, XSQLDA* area) {
    FORWARD(ISC_STATUS, isc_dsql_prepare, ARG(status), ARG(transaction), ARG(statement),
            ARG(length), ARG(sql), ARG(dialect), ARG(area));
}

ISC_STATUS ISC_EXPORT isc_dsql_describe(ISC_STATUS* status, isc_stmt_handle* statement,
                                        unsigned short version, XSQLDA* area) {
    FORWARD(ISC_STATUS, isc_dsql_describe, ARG(status), ARG(statement), ARG(version), ARG(area));
}

ISC_STATUS ISC_EXPORT isc_dsql_describe_bind(ISC_STATUS* status, isc_stmt_handle* statement,
                                             unsigned short version, XSQLDA* area) {
    FORWARD(ISC_STATUS, isc_dsql_describe_bind, ARG(status), ARG(statement), ARG(version),
            ARG(area));
}

ISC_STATUS ISC_EXPORT isc_dsql_execute2(ISC_STATUS* status, isc_tr_handle* transaction,
                                        isc_stmt_handle* statement, unsigned short version,
                                        const XSQLDA* in, const XSQLDA* out) {
    FORWARD(ISC_STATUS, isc_dsql_execute2, ARG(status), ARG(transaction), ARG(statement),
            ARG(version), ARG(in), ARG(out));
}

ISC_STATUS ISC_EXPORT isc_dsql_fetch(ISC_STATUS* status, isc_stmt_handle* statement,
                                     unsigned short version, const XSQLDA* area) {
    FORWARD(ISC_STATUS, isc_dsql_fetch, ARG(status), ARG(statement), ARG(version), ARG(area));
}

ISC_STATUS ISC_EXPORT isc_dsql_free_statement(ISC_STATUS* status, isc_stmt_handle* statement,
                                              unsigned short option) {
    FORWARD(ISC_STATUS, isc_dsql_free_statement, ARG(status), ARG(statement), ARG(option));
}

ISC_STATUS ISC_EXPORT isc_dsql_sql_info(ISC_STATUS* status, isc_stmt_handle* statement,
                                        short itemsLength, const ISC_SCHAR* items,
                                        short bufferLength, ISC_SCHAR* buffer) {
    FORWARD(ISC_STATUS, isc_dsql_sql_info, ARG(status), ARG(statement), ARG(itemsLength),
            ARG(items), ARG(bufferLength), ARG(buffer));
}

ISC_STATUS ISC_EXPORT isc_open_blob2(ISC_STATUS* status, isc_db_handle* database,
                                     isc_tr_handle* transaction, isc_blob_handle* blob,
                                     ISC_QUAD* id, ISC_USHORT bpbLength, const ISC_UCHAR* bpb) {
    FORWARD(ISC_STATUS, isc_open_blob2, ARG(status), ARG(database), ARG(transaction), ARG(blob),
            ARG(id), ARG(bpbLength), ARG(bpb));
}

ISC_STATUS ISC_EXPORT isc_get_segment(ISC_STATUS* status, isc_blob_handle* blob,
                                      unsigned short* actual, unsigned short bufferLength,
                                      ISC_SCHAR* buffer) {
    FORWARD(ISC_STATUS, isc_get_segment, ARG(status), ARG(blob), ARG(actual), ARG(bufferLength),
            ARG(buffer));
}

ISC_STATUS ISC_EXPORT isc_close_blob(ISC_STATUS* status, isc_blob_handle* blob) {
    FORWARD(ISC_STATUS, isc_close_blob, ARG(status), ARG(blob));
}

ISC_STATUS ISC_EXPORT isc_cancel_blob(ISC_STATUS* status, isc_blob_handle* blob) {
    FORWARD(ISC_STATUS, isc_cancel_blob, ARG(status), ARG(blob));
}

ISC_LONG ISC_EXPORT fb_interpret(ISC_SCHAR* buffer, unsigned int size, const ISC_STATUS** vector) {
    FORWARD(ISC_LONG, fb_interpret, ARG(buffer), ARG(size), ARG(vector));
}

ISC_LONG ISC_EXPORT isc_sqlcode(const ISC_STATUS* status) {
    FORWARD(ISC_LONG, isc_sqlcode, ARG(status));
}

ISC_LONG ISC_EXPORT isc_vax_integer(const ISC_SCHAR* bytes, short length) {
    FORWARD(ISC_LONG, isc_vax_integer, ARG(bytes), ARG(length));
}

ISC_STATUS ISC_EXPORT isc_create_blob2(ISC_STATUS* status, isc_db_handle* database,
                                       isc_tr_handle* transaction, isc_blob_handle* blob,
                                       ISC_QUAD* id, short bpbLength, const ISC_SCHAR* bpb) {
    FORWARD(ISC_STATUS, isc_create_blob2, ARG(status), ARG(database), ARG(transaction), ARG(blob),
            ARG(id), ARG(bpbLength), ARG(bpb));
}

ISC_STATUS ISC_EXPORT isc_put_segment(ISC_STATUS* status, isc_blob_handle* blob,
                                      unsigned short length, const ISC_SCHAR* buffer) {
    FORWARD(ISC_STATUS, isc_put_segment, ARG(status), ARG(blob), ARG(length), ARG(buffer));
}

// The decoders fill a struct tm, whose Windows layout is the first nine ints of the
// Unix one: the Unix side copies just those.
void ISC_EXPORT isc_decode_sql_date(const ISC_DATE* date, void* time) {
    struct bridge_call call = {{ARG(date), ARG(time)}, 0, {0}};
    forward(bridge_call_isc_decode_sql_date, &call);
}

void ISC_EXPORT isc_decode_sql_time(const ISC_TIME* clock, void* time) {
    struct bridge_call call = {{ARG(clock), ARG(time)}, 0, {0}};
    forward(bridge_call_isc_decode_sql_time, &call);
}

void ISC_EXPORT isc_decode_timestamp(const ISC_TIMESTAMP* stamp, void* time) {
    struct bridge_call call = {{ARG(stamp), ARG(time)}, 0, {0}};
    forward(bridge_call_isc_decode_timestamp, &call);
}
