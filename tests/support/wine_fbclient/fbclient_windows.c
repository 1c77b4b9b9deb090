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
// NOLINTBEGIN(bugprone-reserved-identifier): wine's names.
typedef UINT64 unixlib_handle_t;
// __wine_init_unix_call fills in this handle and the dispatcher below, so neither may be used
// before DllMain has run it with success.
extern unixlib_handle_t __wine_unixlib_handle;
// This is a variable holding a function pointer, not a function: forward calls through it with the
// library's handle, the number of the call and one pointer to the packed arguments.
extern NTSTATUS(WINAPI* __wine_unix_call_dispatcher)(unixlib_handle_t, unsigned int, void*);
extern NTSTATUS WINAPI __wine_init_unix_call(void);
// NOLINTEND(bugprone-reserved-identifier)

static NTSTATUS unixLibraryStatus = STATUS_DLL_NOT_FOUND;

// Binds the Unix library once per process, before a caller can reach any entry point. Returning
// FALSE on process attach makes Windows refuse the load, so a program sees a missing client
// library at once instead of failing inside its first isc_ call.
BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, void* reserved) {
    (void)instance;
    (void)reserved;
    if (reason == DLL_PROCESS_ATTACH) {
        // Zero is STATUS_SUCCESS; any other status means that the handle and the dispatcher are
        // not ready, and the load is refused.
        unixLibraryStatus = __wine_init_unix_call();
        // Loaded without its Unix side (as a plain PE file): nothing could be called.
        return unixLibraryStatus == 0;
    }
    // Threads coming and going and the process's end need no work here, as the bridge keeps no
    // state per thread.
    return TRUE;
}

// PTR and INT choose the union member that is written. The slot's position and kind are the
// agreement with the Unix side, so changing the order or kind of an entry point's arguments has to
// be matched there.
#define PTR(x) ((union bridge_argument){.pointer = (x)})
// Short, unsigned short and int arguments are all converted to the union's one integer type, so a
// slot does not depend on the width the client's header gives the parameter.
#define INT(x) ((union bridge_argument){.integer = (x)})

// The one crossing to the Unix side. The client's answer comes back in call->result, apart from
// the dispatcher's own return value, which is a status of the crossing. The structure may live on
// the caller's stack because the call returns only when the Unix side has finished with it.
static int64_t forward(enum bridge_call_number number, struct bridge_call* call) {
    __wine_unix_call_dispatcher(__wine_unixlib_handle, (unsigned int)number, call);
    return call->result;
}

// Packs the arguments in slot order, the rest of the structure being zeroed, and returns from the
// enclosing function, so nothing after it runs. The symbol is pasted into the call's number:
// FORWARD(ISC_LONG, isc_sqlcode, PTR(status)) sends bridge_call_isc_sqlcode. Functions that return
// void, have work to do after the call or fill more than the arguments build the structure
// themselves.
#define FORWARD(type, symbol, ...)                             \
    do {                                                       \
        struct bridge_call call = {.argument = {__VA_ARGS__}}; \
        return (type)forward(bridge_call_##symbol, &call);     \
    } while (0)

// The Unix client opens a local database by its Unix name: a name with a drive
// letter is translated as wine sees that drive; others (a server's, a Unix path)
// go as they are. The name comes in the ANSI code page; the Unix name is UTF-8.
static char* unixName(short length, const ISC_SCHAR* name) {
    // A length of zero means that the name ends at its null character, as in the client's own
    // interface.
    const int size = length != 0 ? length : (int)strlen(name);
    // Tests for a drive letter, a colon and a slash of either kind. "C:\d\p.fdb" is translated;
    // "srv:/d/p.fdb" has 'r' in second place and returns NULL, which tells the caller to send the
    // name unchanged. The size is tested first, so name[2] is not read from a shorter name; a
    // negative length ends here too.
    if (size < 3 || name[1] != ':' || (name[2] != '\\' && name[2] != '/')) {
        return NULL;
    }
    // The calling convention has to be named: on 32-bit x86 it differs from the WINAPI one of the
    // functions around it.
    typedef char*(CDECL * UnixFileName)(LPCWSTR);
    // The function is wine's own addition to kernel32, so it is looked up at run time; without it
    // the result is NULL and the name goes as it is.
    UnixFileName toUnix = (UnixFileName)(void (*)(void))GetProcAddress(
        GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name");
    WCHAR wide[MAX_PATH];
    // With an explicit size the conversion writes no terminating null, so one place of the buffer
    // is held back for it. A name that does not fit gives 0, and is then sent untranslated like
    // one that cannot be converted.
    const int wideSize = MultiByteToWideChar(CP_ACP, 0, name, size, wide, MAX_PATH - 1);
    if (toUnix == NULL || wideSize <= 0) {
        return NULL;
    }
    wide[wideSize] = 0;
    // The string is allocated on the process heap and belongs to the caller, who frees it with
    // HeapFree. It can be NULL when wine finds no Unix name.
    return toUnix(wide);
}

// The only entry point that rewrites an argument: a local Windows path is replaced by its Unix
// name for the length of the call.
ISC_STATUS ISC_EXPORT isc_attach_database(ISC_STATUS* status, short length, const ISC_SCHAR* name,
                                          isc_db_handle* database, short dpbLength,
                                          const ISC_SCHAR* dpb) {
    char* translated = unixName(length, name);
    // The caller's length counts the Windows name, so it cannot go with the translated one. For
    // "C:\d\p.fdb" with length 10 the client gets the Unix path with length 0, and reads to its
    // null character.
    struct bridge_call call = {.argument = {PTR(status), INT(translated != NULL ? 0 : length),
                                            PTR(translated != NULL ? translated : name),
                                            PTR(database), INT(dpbLength), PTR(dpb)}};
    // The result is kept in a variable because the translated name must outlive the call and be
    // freed before the return.
    const ISC_STATUS result = (ISC_STATUS)forward(bridge_call_isc_attach_database, &call);
    if (translated != NULL) {
        HeapFree(GetProcessHeap(), 0, translated);
    }
    return result;
}

// The handle goes by address, here and in the other calls, so the client changes the caller's own
// variable: after a successful detach it is zero.
ISC_STATUS ISC_EXPORT isc_detach_database(ISC_STATUS* status, isc_db_handle* database) {
    FORWARD(ISC_STATUS, isc_detach_database, PTR(status), PTR(database));
}

ISC_STATUS ISC_EXPORT isc_database_info(ISC_STATUS* status, isc_db_handle* database,
                                        short itemsLength, const ISC_SCHAR* items,
                                        short bufferLength, ISC_SCHAR* buffer) {
    FORWARD(ISC_STATUS, isc_database_info, PTR(status), PTR(database), INT(itemsLength), PTR(items),
            INT(bufferLength), PTR(buffer));
}

// The Windows caller's variable list (handle, length, buffer per database) is read
// here; the Unix side makes the client's block of it.
ISC_STATUS ISC_EXPORT_VARARG isc_start_transaction(ISC_STATUS* status, isc_tr_handle* transaction,
                                                   short count, ...) {
    // Only the three fixed arguments take slots; the databases travel in an array of their own
    // within the same structure.
    struct bridge_call call = {.argument = {PTR(status), PTR(transaction), INT(count)}};
    // Keeps the loop within the structure's databases. With a count outside the range no variable
    // argument is read and the entries stay zero, while the count itself is still sent as given.
    if (count > 0 && count <= bridge_max_transaction_databases) {
        va_list list;
        va_start(list, count);
        for (int i = 0; i < count; ++i) {
            struct bridge_transaction_database* database = &call.databases[i];
            database->handle = va_arg(list, isc_db_handle*);
            // A variable argument narrower than int arrives widened to int, so a caller's short
            // must be read as int. The three reads have to stay in this order, since each one
            // moves the list on.
            database->length = va_arg(list, int);
            database->parameters = va_arg(list, const char*);
        }
        va_end(list);
    }
    return (ISC_STATUS)forward(bridge_call_isc_start_transaction, &call);
}

ISC_STATUS ISC_EXPORT isc_commit_transaction(ISC_STATUS* status, isc_tr_handle* transaction) {
    FORWARD(ISC_STATUS, isc_commit_transaction, PTR(status), PTR(transaction));
}

// Unlike a plain commit, this leaves the transaction's handle in use, so the caller goes on with
// the same variable.
ISC_STATUS ISC_EXPORT isc_commit_retaining(ISC_STATUS* status, isc_tr_handle* transaction) {
    FORWARD(ISC_STATUS, isc_commit_retaining, PTR(status), PTR(transaction));
}

ISC_STATUS ISC_EXPORT isc_rollback_transaction(ISC_STATUS* status, isc_tr_handle* transaction) {
    FORWARD(ISC_STATUS, isc_rollback_transaction, PTR(status), PTR(transaction));
}

ISC_STATUS ISC_EXPORT isc_rollback_retaining(ISC_STATUS* status, isc_tr_handle* transaction) {
    FORWARD(ISC_STATUS, isc_rollback_retaining, PTR(status), PTR(transaction));
}

ISC_STATUS ISC_EXPORT isc_dsql_allocate_statement(ISC_STATUS* status, isc_db_handle* database,
                                                  isc_stmt_handle* statement) {
    FORWARD(ISC_STATUS, isc_dsql_allocate_statement, PTR(status), PTR(database), PTR(statement));
}

// The area is passed by address without conversion, here and in the calls below, so both sides
// must lay out XSQLDA alike. The client writes to the caller's memory directly, as both sides
// share one address space.
ISC_STATUS ISC_EXPORT isc_dsql_prepare(ISC_STATUS* status, isc_tr_handle* transaction,
                                       isc_stmt_handle* statement, unsigned short length,
                                       const ISC_SCHAR* sql, unsigned short dialect, XSQLDA* area) {
    FORWARD(ISC_STATUS, isc_dsql_prepare, PTR(status), PTR(transaction), PTR(statement),
            INT(length), PTR(sql), INT(dialect), PTR(area));
}

ISC_STATUS ISC_EXPORT isc_dsql_describe(ISC_STATUS* status, isc_stmt_handle* statement,
                                        unsigned short version, XSQLDA* area) {
    FORWARD(ISC_STATUS, isc_dsql_describe, PTR(status), PTR(statement), INT(version), PTR(area));
}

// Describes the statement's input parameters, where isc_dsql_describe gives its output columns;
// the slots are the same, so only the symbol tells the two apart.
ISC_STATUS ISC_EXPORT isc_dsql_describe_bind(ISC_STATUS* status, isc_stmt_handle* statement,
                                             unsigned short version, XSQLDA* area) {
    FORWARD(ISC_STATUS, isc_dsql_describe_bind, PTR(status), PTR(statement), INT(version),
            PTR(area));
}

ISC_STATUS ISC_EXPORT isc_dsql_execute2(ISC_STATUS* status, isc_tr_handle* transaction,
                                        isc_stmt_handle* statement, unsigned short version,
                                        const XSQLDA* in, const XSQLDA* out) {
    FORWARD(ISC_STATUS, isc_dsql_execute2, PTR(status), PTR(transaction), PTR(statement),
            INT(version), PTR(in), PTR(out));
}

// The client's return value passes through unchanged, which matters here: 100 means that there are
// no more rows, not an error.
ISC_STATUS ISC_EXPORT isc_dsql_fetch(ISC_STATUS* status, isc_stmt_handle* statement,
                                     unsigned short version, const XSQLDA* area) {
    FORWARD(ISC_STATUS, isc_dsql_fetch, PTR(status), PTR(statement), INT(version), PTR(area));
}

ISC_STATUS ISC_EXPORT isc_dsql_free_statement(ISC_STATUS* status, isc_stmt_handle* statement,
                                              unsigned short option) {
    FORWARD(ISC_STATUS, isc_dsql_free_statement, PTR(status), PTR(statement), INT(option));
}

ISC_STATUS ISC_EXPORT isc_dsql_sql_info(ISC_STATUS* status, isc_stmt_handle* statement,
                                        short itemsLength, const ISC_SCHAR* items,
                                        short bufferLength, ISC_SCHAR* buffer) {
    FORWARD(ISC_STATUS, isc_dsql_sql_info, PTR(status), PTR(statement), INT(itemsLength),
            PTR(items), INT(bufferLength), PTR(buffer));
}

ISC_STATUS ISC_EXPORT isc_open_blob2(ISC_STATUS* status, isc_db_handle* database,
                                     isc_tr_handle* transaction, isc_blob_handle* blob,
                                     ISC_QUAD* id, ISC_USHORT bpbLength, const ISC_UCHAR* bpb) {
    FORWARD(ISC_STATUS, isc_open_blob2, PTR(status), PTR(database), PTR(transaction), PTR(blob),
            PTR(id), INT(bpbLength), PTR(bpb));
}

// The client stores the number of bytes read through actual. A nonzero result is not always a
// failure: it also reports a segment larger than the buffer and the end of the blob.
ISC_STATUS ISC_EXPORT isc_get_segment(ISC_STATUS* status, isc_blob_handle* blob,
                                      unsigned short* actual, unsigned short bufferLength,
                                      ISC_SCHAR* buffer) {
    FORWARD(ISC_STATUS, isc_get_segment, PTR(status), PTR(blob), PTR(actual), INT(bufferLength),
            PTR(buffer));
}

ISC_STATUS ISC_EXPORT isc_close_blob(ISC_STATUS* status, isc_blob_handle* blob) {
    FORWARD(ISC_STATUS, isc_close_blob, PTR(status), PTR(blob));
}

// Closing a newly written blob keeps it, while cancelling discards it, so the two must not be
// exchanged.
ISC_STATUS ISC_EXPORT isc_cancel_blob(ISC_STATUS* status, isc_blob_handle* blob) {
    FORWARD(ISC_STATUS, isc_cancel_blob, PTR(status), PTR(blob));
}

// The vector is a pointer to the caller's pointer. The client moves that pointer past each message
// it has written, so repeated calls walk through the messages until one returns 0.
ISC_LONG ISC_EXPORT fb_interpret(ISC_SCHAR* buffer, unsigned int size, const ISC_STATUS** vector) {
    FORWARD(ISC_LONG, fb_interpret, PTR(buffer), INT(size), PTR(vector));
}

ISC_LONG ISC_EXPORT isc_sqlcode(const ISC_STATUS* status) {
    FORWARD(ISC_LONG, isc_sqlcode, PTR(status));
}

// Reads the bytes lowest first whatever the machine's order: 0x2C 0x01 with length 2 gives 300.
ISC_LONG ISC_EXPORT isc_vax_integer(const ISC_SCHAR* bytes, short length) {
    FORWARD(ISC_LONG, isc_vax_integer, PTR(bytes), INT(length));
}

ISC_STATUS ISC_EXPORT isc_create_blob2(ISC_STATUS* status, isc_db_handle* database,
                                       isc_tr_handle* transaction, isc_blob_handle* blob,
                                       ISC_QUAD* id, short bpbLength, const ISC_SCHAR* bpb) {
    FORWARD(ISC_STATUS, isc_create_blob2, PTR(status), PTR(database), PTR(transaction), PTR(blob),
            PTR(id), INT(bpbLength), PTR(bpb));
}

ISC_STATUS ISC_EXPORT isc_put_segment(ISC_STATUS* status, isc_blob_handle* blob,
                                      unsigned short length, const ISC_SCHAR* buffer) {
    FORWARD(ISC_STATUS, isc_put_segment, PTR(status), PTR(blob), INT(length), PTR(buffer));
}

ISC_STATUS ISC_EXPORT isc_blob_info(ISC_STATUS* status, isc_blob_handle* blob, short itemsLength,
                                    const ISC_SCHAR* items, short bufferLength, ISC_SCHAR* buffer) {
    FORWARD(ISC_STATUS, isc_blob_info, PTR(status), PTR(blob), INT(itemsLength), PTR(items),
            INT(bufferLength), PTR(buffer));
}

// The services manager's names go as they are: a backup through the bridge names
// the Unix paths.
ISC_STATUS ISC_EXPORT isc_service_attach(ISC_STATUS* status, unsigned short nameLength,
                                         const ISC_SCHAR* name, isc_svc_handle* service,
                                         unsigned short spbLength, const ISC_SCHAR* spb) {
    FORWARD(ISC_STATUS, isc_service_attach, PTR(status), INT(nameLength), PTR(name), PTR(service),
            INT(spbLength), PTR(spb));
}

ISC_STATUS ISC_EXPORT isc_service_start(ISC_STATUS* status, isc_svc_handle* service,
                                        isc_resv_handle* reserved, unsigned short requestLength,
                                        const ISC_SCHAR* request) {
    FORWARD(ISC_STATUS, isc_service_start, PTR(status), PTR(service), PTR(reserved),
            INT(requestLength), PTR(request));
}

// Nine arguments, the most of any entry point here, so the structure's argument array needs at
// least nine slots.
ISC_STATUS ISC_EXPORT isc_service_query(ISC_STATUS* status, isc_svc_handle* service,
                                        isc_resv_handle* reserved, unsigned short sendLength,
                                        const ISC_SCHAR* send, unsigned short requestLength,
                                        const ISC_SCHAR* request, unsigned short bufferLength,
                                        ISC_SCHAR* buffer) {
    FORWARD(ISC_STATUS, isc_service_query, PTR(status), PTR(service), PTR(reserved),
            INT(sendLength), PTR(send), INT(requestLength), PTR(request), INT(bufferLength),
            PTR(buffer));
}

ISC_STATUS ISC_EXPORT isc_service_detach(ISC_STATUS* status, isc_svc_handle* service) {
    FORWARD(ISC_STATUS, isc_service_detach, PTR(status), PTR(service));
}

// The decoders fill a struct tm, whose Windows layout is the first nine ints of the
// Unix one: the Unix side copies just those.
void ISC_EXPORT isc_decode_sql_date(const ISC_DATE* date, void* time) {
    // FORWARD would return a value, which a void function cannot do; the answer is only what is
    // written through time. That memory holds nine ints, 36 bytes, and the longer Unix structure
    // would run past its end.
    struct bridge_call call = {.argument = {PTR(date), PTR(time)}};
    forward(bridge_call_isc_decode_sql_date, &call);
}

void ISC_EXPORT isc_decode_sql_time(const ISC_TIME* clock, void* time) {
    struct bridge_call call = {.argument = {PTR(clock), PTR(time)}};
    forward(bridge_call_isc_decode_sql_time, &call);
}

void ISC_EXPORT isc_decode_timestamp(const ISC_TIMESTAMP* stamp, void* time) {
    struct bridge_call call = {.argument = {PTR(stamp), PTR(time)}};
    forward(bridge_call_isc_decode_timestamp, &call);
}
