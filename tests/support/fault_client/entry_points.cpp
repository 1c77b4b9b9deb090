// The exported entry points, each with the signature of ibase.h (inside extern "C",
// a definition that differs from the header's declaration does not compile). Each
// one counts and logs the call, then fails it, passes it through, or kills the
// process as the fault plan says.
//
// Loading the library in place of the client:
// - By path (ClientLibrary::load with this file): the library's soname is
//   libfault_fbclient.so, so the engine plugin's own dependency on libfbclient.so.2
//   binds to the real client, which this library loads by absolute path. Checked
//   with LD_DEBUG=bindings: no symbol of libEngine12.so binds to this library.
// - By the client's name: a folder holding this file as libfbclient.so.2, first in
//   LD_LIBRARY_PATH, makes dlopen("libfbclient.so.2") of an unchanged executable load
//   this library. The engine plugin's libfbclient.so.2 dependency then matches this
//   library by name; its symbols still bind to the real client, because the real
//   client is loaded RTLD_GLOBAL and the global scope is searched first (checked with
//   LD_DEBUG=bindings as well; loaded RTLD_LOCAL, the plugin binds to this library,
//   misses the rest of the client and fails to load). Nothing but the variable is
//   needed, so it serves the real program as it serves the probe.
#pragma GCC visibility push(default)
#include <ibase.h>
#pragma GCC visibility pop

#include <cstdarg>
#include <string>
#include <type_traits>
#include <vector>

#include "support/fault_client/attachment_book.h"
#include "support/fault_client/call_details.h"
#include "support/fault_client/fault_plan.h"
#include "support/fault_client/transaction_book.h"

namespace {

using fault_client::Entry;
using fault_client::Fate;

// One database of isc_start_multiple, as the client library lays it out.
struct TransactionElement {
    // The order and types of these fields are a binary contract: an array of them goes to
    // isc_start_multiple as a plain void*, so the compiler catches no mismatch. The field holds
    // the address of a handle, and readers have to dereference it to get the handle's value.
    isc_db_handle* database;
    int tpbLength;
    const ISC_UCHAR* tpb;
};

// The cast checks nothing, so Function has to be the type of the very entry that is looked up.
// Callers write it as decltype(&isc_...), which takes only the type of the wrapper in this
// library. The address comes from realEntry, so a wrapper does not call itself.
template <typename Function>
Function real(Entry entry) {
    return reinterpret_cast<Function>(fault_client::realEntry(entry));
}

// Serves as the details callable for entry points that log no keys, so that passStatus needs no
// second form.
std::string noDetails() {
    return {};
}

// The other detail builders put this piece first for each attachment they name. Attachment 2 gives
// "db=2", and 0 stands for a handle that the book does not know.
std::string attachmentDetails(unsigned long attachment) {
    return "db=" + std::to_string(attachment);
}

// A statement call carries no database handle, so the number is found through the statement, as
// statementMade recorded it. Attachment 2 with dialect 3 gives "db=2 dialect=3".
std::string statementDetails(const isc_stmt_handle* statement, unsigned short dialect) {
    return attachmentDetails(fault_client::attachment_book::ofStatement(statement)) +
           " dialect=" + std::to_string(dialect);
}

// Two databases with numbers 1 and 2 give "db=1 tpb=<hex> db=2 tpb=<hex>", with a space only
// between the pairs. A null array or a count of zero or less gives an empty string.
std::string tpbDetails(const TransactionElement* elements, short count) {
    std::string details;
    for (short i = 0; elements != nullptr && i < count; ++i) {
        details +=
            (i > 0 ? " " : "") +
            attachmentDetails(fault_client::attachment_book::ofDatabase(elements[i].database)) +
            " tpb=" + fault_client::hex(elements[i].tpb, elements[i].tpbLength);
    }
    return details;
}

// The DPB can carry a password, so it must go through maskedDpbHex and not through the plain hex
// that the TPB gets.
std::string attachDetails(unsigned long attachment, const ISC_SCHAR* name, short nameLength,
                          const ISC_SCHAR* dpb, short dpbLength) {
    return attachmentDetails(attachment) +
           " name=" + fault_client::databaseNameHex(name, nameLength) +
           " dpb=" + fault_client::maskedDpbHex(dpb, dpbLength);
}

// An attachment or statement made: its handle gets the attachment's number.
ISC_STATUS attached(ISC_STATUS result, const isc_db_handle* database, unsigned long attachment) {
    // A failed call may leave anything in the handle, and zero means that no handle was made.
    // Neither may enter the book, or a later lookup would find a number for a handle that does not
    // exist.
    if (result == 0 && database != nullptr && *database != 0) {
        fault_client::attachment_book::attached(*database, attachment);
    }
    return result;
}

// Ties the new statement to its attachment's number, which later prepare, execute and fetch calls
// need for their log line because they are given the statement alone. Like attached, it hands the
// result back unchanged so that it can wrap the call.
ISC_STATUS statementMade(ISC_STATUS result, const isc_stmt_handle* statement,
                         unsigned long attachment) {
    if (result == 0 && statement != nullptr && *statement != 0) {
        fault_client::attachment_book::statementMade(*statement, attachment);
    }
    return result;
}

// Counts and logs the call as entry, and makes it through the real client's callee.
template <typename Function, typename Details, typename... Args>
ISC_STATUS passStatusVia(Entry entry, Entry callee, const Details& details, ISC_STATUS* status,
                         Args... args) {
    // The details are built only when a log is being written, which spares other runs the hex
    // conversion. They are built before the real call, since the line has to be in the log even if
    // the process dies in that call. The count belongs to entry, even where callee is another
    // function.
    const Fate fate =
        fault_client::enterCall(entry, fault_client::logging() ? details() : std::string());
    if (fate == Fate::Fail) {
        // Returning here skips the real call, so the handles and buffers behind args stay as the
        // caller left them.
        return fault_client::failCall(status);
    }
    if (fate == Fate::Lost) {
        return fault_client::failLostCall(entry, status);
    }
    // The arguments are copied, but the handles and buffers are passed as pointers, so the client
    // still writes straight into the caller's variables. Callee decides which function runs, and
    // Function must be its type.
    const ISC_STATUS result = real<Function>(callee)(status, args...);
    // By now the real call has had its effect, for example a commit, but the caller never learns
    // the result. The process ends here, so the bookkeeping in the wrappers does not run either.
    if (fate == Fate::KillAfter) {
        fault_client::killNow();
    }
    // The real call was made to free what the client holds, but its result no longer counts. The
    // vector is overwritten with a success: a zero code in the second entry, then the end mark.
    // The 0 returned makes released clear the caller's handle, even if the real client refused the
    // call and left it set.
    if (fate == Fate::Release && status != nullptr) {
        status[0] = isc_arg_gds;
        status[1] = 0;
        status[2] = isc_arg_end;
        return 0;
    }
    return result;
}

// Copies the handle values, because the caller's variables may change or go away while the
// transaction is open. An element without a database address gives 0, which keeps one entry for
// each element.
std::vector<isc_db_handle> databasesOf(const TransactionElement* elements, short count) {
    std::vector<isc_db_handle> databases;
    for (short i = 0; elements != nullptr && i < count; ++i) {
        databases.push_back(elements[i].database != nullptr ? *elements[i].database : 0);
    }
    return databases;
}

// A transaction start, recorded when it succeeds.
ISC_STATUS started(ISC_STATUS result, const isc_tr_handle* transaction,
                   const TransactionElement* elements, short count) {
    // The handle is read after the real call has filled it in. The databases are recorded with it
    // so that isc_detach_database can later find the open transactions of one database, including
    // those that span several.
    if (result == 0 && transaction != nullptr) {
        fault_client::transaction_book::started(*transaction, databasesOf(elements, count));
    }
    return result;
}

// The end of a transaction (ended is its handle before the call), or the release of
// a handle: a success leaves the handle zero, also where only this library made it.
template <typename Handle>
ISC_STATUS released(ISC_STATUS result, Handle* handle, isc_tr_handle ended = 0) {
    // A failed call changes neither the book nor the handle, so the caller can try again with it.
    // Statements, blobs and databases leave ended at 0, and then no transaction is removed.
    // Example: a rollback of handle 57 that is reported as a success removes 57 from the
    // transaction book and sets the caller's variable to 0.
    if (result == 0) {
        if (ended != 0) {
            fault_client::transaction_book::ended(ended);
        }
        if (handle != nullptr) {
            *handle = 0;
        }
    }
    return result;
}

// The usual case, where the entry point that is counted is also the one called. Only
// isc_start_transaction needs the two to differ.
template <typename Function, typename Details, typename... Args>
ISC_STATUS passStatus(Entry entry, const Details& details, ISC_STATUS* status, Args... args) {
    return passStatusVia<Function>(entry, entry, details, status, args...);
}

// For functions without a status vector of their own to fail into. Of the fates only KillAfter is
// acted on here; with the others that enterCall returns, the real function runs and its result
// goes back to the caller.
template <typename Function, typename... Args>
auto passPlain(Entry entry, Args... args) {
    const Fate fate = fault_client::enterCall(entry, {});
    // A void result cannot be kept in a variable, so the two cases need separate branches. Both
    // test for KillAfter after the real call and before returning.
    if constexpr (std::is_void_v<std::invoke_result_t<Function, Args...>>) {
        real<Function>(entry)(args...);
        if (fate == Fate::KillAfter) {
            fault_client::killNow();
        }
    } else {
        const auto result = real<Function>(entry)(args...);
        if (fate == Fate::KillAfter) {
            fault_client::killNow();
        }
        return result;
    }
}

}  // namespace

extern "C" {

ISC_STATUS isc_attach_database(ISC_STATUS* status, short nameLength, const ISC_SCHAR* name,
                               isc_db_handle* database, short dpbLength, const ISC_SCHAR* dpb) {
    // The number is taken before the call because the log line needs it, so a failed attach uses
    // one up too. If the first attach fails and the second succeeds, the second is logged and
    // recorded as db=2.
    const unsigned long attachment = fault_client::attachment_book::nextAttachment();
    // The captures by reference hold because passStatus runs this before it returns and does not
    // keep it.
    const auto details = [&] {
        return attachDetails(attachment, name, nameLength, dpb, dpbLength);
    };
    // The pointer is handed to attached, not the handle, so it is dereferenced only after
    // passStatus has returned and the client has stored the new handle.
    return attached(
        passStatus<decltype(&isc_attach_database)>(Entry::isc_attach_database, details, status,
                                                   nameLength, name, database, dpbLength, dpb),
        database, attachment);
}

ISC_STATUS isc_detach_database(ISC_STATUS* status, isc_db_handle* database) {
    // This must come before the detach below. The rollbacks go to the real function directly, not
    // through this library's wrapper, so they are neither counted nor logged and cannot set off a
    // planned fault. Takes from the book first, so each transaction is rolled back once.
    if (fault_client::connectionLost() && database != nullptr) {
        // The server would have dropped them with the connection; the real detach
        // refuses an attachment with open transactions.
        for (isc_tr_handle transaction : fault_client::transaction_book::takeAllOf(*database)) {
            // A separate vector keeps the outcome of these rollbacks out of the caller's status,
            // which is to describe the detach alone. The loop variable is a copy, so the client's
            // clearing of it does not reach the caller's own transaction variable.
            ISC_STATUS_ARRAY ignored{};
            real<decltype(&isc_rollback_transaction)>(Entry::isc_rollback_transaction)(
                ignored, &transaction);
        }
    }
    // The client clears the handle on success, so its value is kept here for the two books, which
    // look it up by value.
    const isc_db_handle before = database != nullptr ? *database : 0;
    const ISC_STATUS result = passStatus<decltype(&isc_detach_database)>(
        Entry::isc_detach_database, noDetails, status, database);
    // The client may give the same handle value out again, so what the books hold under the old
    // one has to go. The list that takeAllOf returns is not needed here, only the removal. After a
    // failed detach the entries stay, as the attachment is still there.
    if (result == 0) {
        fault_client::transaction_book::takeAllOf(before);
        fault_client::attachment_book::detached(before);
    }
    return released(result, database);
}

ISC_STATUS isc_create_database(ISC_STATUS* status, short nameLength, const ISC_SCHAR* name,
                               isc_db_handle* database, short dpbLength, const ISC_SCHAR* dpb,
                               short type) {
    // Creating and attaching share one sequence: a create that follows a single attach is logged
    // as db=2.
    const unsigned long attachment = fault_client::attachment_book::nextAttachment();
    const auto details = [&] {
        return attachDetails(attachment, name, nameLength, dpb, dpbLength);
    };
    return attached(passStatus<decltype(&isc_create_database)>(Entry::isc_create_database, details,
                                                               status, nameLength, name, database,
                                                               dpbLength, dpb, type),
                    database, attachment);
}

ISC_STATUS isc_drop_database(ISC_STATUS* status, isc_db_handle* database) {
    return passStatus<decltype(&isc_drop_database)>(Entry::isc_drop_database, noDetails, status,
                                                    database);
}

// When the plan fails this call, the buffer is not written, so a caller that skips the status
// would read its own old bytes.
ISC_STATUS isc_database_info(ISC_STATUS* status, isc_db_handle* database, short itemsLength,
                             const ISC_SCHAR* items, short bufferLength, ISC_SCHAR* buffer) {
    return passStatus<decltype(&isc_database_info)>(Entry::isc_database_info, noDetails, status,
                                                    database, itemsLength, items, bufferLength,
                                                    buffer);
}

ISC_STATUS fb_ping(ISC_STATUS* status, isc_db_handle* database) {
    return passStatus<decltype(&fb_ping)>(Entry::fb_ping, noDetails, status, database);
}

ISC_STATUS fb_cancel_operation(ISC_STATUS* status, isc_db_handle* database, ISC_USHORT option) {
    return passStatus<decltype(&fb_cancel_operation)>(Entry::fb_cancel_operation, noDetails, status,
                                                      database, option);
}

ISC_STATUS isc_start_transaction(ISC_STATUS* status, isc_tr_handle* transaction, short count, ...) {
    // A variable argument list cannot be passed on; the client turns it into the
    // elements of isc_start_multiple itself, and so does this.
    std::vector<TransactionElement> elements(count > 0 ? static_cast<std::size_t>(count) : 0);
    va_list arguments;
    // The client library's own declaration takes a short before the list; the
    // stand-in must match it.
#ifdef __clang__
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wvarargs"
#endif
    va_start(arguments, count);
#ifdef __clang__
#pragma clang diagnostic pop
#endif
    // Each database brings three arguments, read in exactly this order, so a count of 2 takes six
    // from the list. Separate statements fix that order; as arguments of a single call they could
    // be evaluated in another.
    for (TransactionElement& element : elements) {
        element.database = va_arg(arguments, isc_db_handle*);
        element.tpbLength = va_arg(arguments, int);  // a short, promoted
        element.tpb = va_arg(arguments, const ISC_UCHAR*);
    }
    va_end(arguments);
    const auto details = [&] { return tpbDetails(elements.data(), count); };
    // Counted and logged as isc_start_transaction although isc_start_multiple does the work, so a
    // fault planned for isc_start_multiple does not hit this call or shift its count. The vector
    // has to outlive the whole expression, since the log details, the client and started all read
    // it.
    return started(passStatusVia<decltype(&isc_start_multiple)>(
                       Entry::isc_start_transaction, Entry::isc_start_multiple, details, status,
                       transaction, count, static_cast<void*>(elements.data())),
                   transaction, elements.data(), count);
}

ISC_STATUS isc_start_multiple(ISC_STATUS* status, isc_tr_handle* transaction, short count,
                              void* vector) {
    // The caller's untyped array is read as count elements of the layout above. Only a null array
    // is caught, so the count has to be right, as the real client requires as well.
    const auto details = [&] {
        return tpbDetails(static_cast<const TransactionElement*>(vector), count);
    };
    return started(passStatus<decltype(&isc_start_multiple)>(Entry::isc_start_multiple, details,
                                                             status, transaction, count, vector),
                   transaction, static_cast<const TransactionElement*>(vector), count);
}

ISC_STATUS isc_transaction_info(ISC_STATUS* status, isc_tr_handle* transaction, short itemsLength,
                                const ISC_SCHAR* items, short bufferLength, ISC_SCHAR* buffer) {
    return passStatus<decltype(&isc_transaction_info)>(Entry::isc_transaction_info, noDetails,
                                                       status, transaction, itemsLength, items,
                                                       bufferLength, buffer);
}

// A prepared transaction is still open until it is committed or rolled back, so its handle is kept
// and it stays in the transaction book.
ISC_STATUS isc_prepare_transaction(ISC_STATUS* status, isc_tr_handle* transaction) {
    return passStatus<decltype(&isc_prepare_transaction)>(Entry::isc_prepare_transaction, noDetails,
                                                          status, transaction);
}

ISC_STATUS isc_commit_transaction(ISC_STATUS* status, isc_tr_handle* transaction) {
    // The real commit clears the handle, so the value is saved first; without it, released could
    // not remove the transaction from the book.
    const isc_tr_handle before = transaction != nullptr ? *transaction : 0;
    return released(passStatus<decltype(&isc_commit_transaction)>(Entry::isc_commit_transaction,
                                                                  noDetails, status, transaction),
                    transaction, before);
}

// Retaining keeps the transaction going under the same handle. It must therefore not pass through
// released, which would clear the handle and drop a transaction that a later detach may have to
// roll back.
ISC_STATUS isc_commit_retaining(ISC_STATUS* status, isc_tr_handle* transaction) {
    return passStatus<decltype(&isc_commit_retaining)>(Entry::isc_commit_retaining, noDetails,
                                                       status, transaction);
}

// After a lost connection the rollback can report success whatever the real client answered.
// Released then clears the handle, so the caller sees the same end as after a real rollback.
ISC_STATUS isc_rollback_transaction(ISC_STATUS* status, isc_tr_handle* transaction) {
    const isc_tr_handle before = transaction != nullptr ? *transaction : 0;
    return released(passStatus<decltype(&isc_rollback_transaction)>(Entry::isc_rollback_transaction,
                                                                    noDetails, status, transaction),
                    transaction, before);
}

// As with isc_commit_retaining, the handle stays in use and the book keeps its entry.
ISC_STATUS isc_rollback_retaining(ISC_STATUS* status, isc_tr_handle* transaction) {
    return passStatus<decltype(&isc_rollback_retaining)>(Entry::isc_rollback_retaining, noDetails,
                                                         status, transaction);
}

ISC_STATUS isc_dsql_allocate_statement(ISC_STATUS* status, isc_db_handle* database,
                                       isc_stmt_handle* statement) {
    // Looked up outside the lambda because the number is needed again after the call, for
    // statementMade, even when nothing is logged.
    const unsigned long attachment = fault_client::attachment_book::ofDatabase(database);
    const auto details = [&] { return attachmentDetails(attachment); };
    return statementMade(
        passStatus<decltype(&isc_dsql_allocate_statement)>(Entry::isc_dsql_allocate_statement,
                                                           details, status, database, statement),
        statement, attachment);
}

// Does the same bookkeeping as isc_dsql_allocate_statement, so statements from either function can
// be traced to their attachment.
ISC_STATUS isc_dsql_alloc_statement2(ISC_STATUS* status, isc_db_handle* database,
                                     isc_stmt_handle* statement) {
    const unsigned long attachment = fault_client::attachment_book::ofDatabase(database);
    const auto details = [&] { return attachmentDetails(attachment); };
    return statementMade(
        passStatus<decltype(&isc_dsql_alloc_statement2)>(Entry::isc_dsql_alloc_statement2, details,
                                                         status, database, statement),
        statement, attachment);
}

ISC_STATUS isc_dsql_prepare(ISC_STATUS* status, isc_tr_handle* transaction,
                            isc_stmt_handle* statement, unsigned short length,
                            const ISC_SCHAR* text, unsigned short dialect, XSQLDA* sqlda) {
    // The log gets the attachment and the dialect but not the SQL text. The lookup sits inside the
    // lambda, so it is made only when a log is written.
    const auto details = [&] { return statementDetails(statement, dialect); };
    return passStatus<decltype(&isc_dsql_prepare)>(Entry::isc_dsql_prepare, details, status,
                                                   transaction, statement, length, text, dialect,
                                                   sqlda);
}

ISC_STATUS isc_dsql_describe(ISC_STATUS* status, isc_stmt_handle* statement, unsigned short version,
                             XSQLDA* sqlda) {
    return passStatus<decltype(&isc_dsql_describe)>(Entry::isc_dsql_describe, noDetails, status,
                                                    statement, version, sqlda);
}

ISC_STATUS isc_dsql_describe_bind(ISC_STATUS* status, isc_stmt_handle* statement,
                                  unsigned short version, XSQLDA* sqlda) {
    return passStatus<decltype(&isc_dsql_describe_bind)>(Entry::isc_dsql_describe_bind, noDetails,
                                                         status, statement, version, sqlda);
}

ISC_STATUS isc_dsql_execute(ISC_STATUS* status, isc_tr_handle* transaction,
                            isc_stmt_handle* statement, unsigned short dialect,
                            const XSQLDA* sqlda) {
    const auto details = [&] { return statementDetails(statement, dialect); };
    return passStatus<decltype(&isc_dsql_execute)>(Entry::isc_dsql_execute, details, status,
                                                   transaction, statement, dialect, sqlda);
}

// The input and output descriptors go to the client untouched. Their contents do not appear in the
// log.
ISC_STATUS isc_dsql_execute2(ISC_STATUS* status, isc_tr_handle* transaction,
                             isc_stmt_handle* statement, unsigned short dialect, const XSQLDA* in,
                             const XSQLDA* out) {
    const auto details = [&] { return statementDetails(statement, dialect); };
    return passStatus<decltype(&isc_dsql_execute2)>(Entry::isc_dsql_execute2, details, status,
                                                    transaction, statement, dialect, in, out);
}

ISC_STATUS isc_dsql_execute_immediate(ISC_STATUS* status, isc_db_handle* database,
                                      isc_tr_handle* transaction, unsigned short length,
                                      const ISC_SCHAR* text, unsigned short dialect,
                                      const XSQLDA* sqlda) {
    // No statement handle exists in this call, so the attachment is found through the database
    // handle instead.
    const auto details = [&] {
        return attachmentDetails(fault_client::attachment_book::ofDatabase(database)) +
               " dialect=" + std::to_string(dialect);
    };
    return passStatus<decltype(&isc_dsql_execute_immediate)>(Entry::isc_dsql_execute_immediate,
                                                             details, status, database, transaction,
                                                             length, text, dialect, sqlda);
}

ISC_STATUS isc_dsql_exec_immed2(ISC_STATUS* status, isc_db_handle* database,
                                isc_tr_handle* transaction, unsigned short length,
                                const ISC_SCHAR* text, unsigned short dialect, const XSQLDA* in,
                                const XSQLDA* out) {
    const auto details = [&] {
        return attachmentDetails(fault_client::attachment_book::ofDatabase(database)) +
               " dialect=" + std::to_string(dialect);
    };
    return passStatus<decltype(&isc_dsql_exec_immed2)>(Entry::isc_dsql_exec_immed2, details, status,
                                                       database, transaction, length, text, dialect,
                                                       in, out);
}

// The client returns 100 when the cursor has no more rows. That is neither success nor an error,
// and it reaches the caller because passStatus does not alter the result of a call it lets
// through.
ISC_STATUS isc_dsql_fetch(ISC_STATUS* status, isc_stmt_handle* statement, unsigned short dialect,
                          const XSQLDA* sqlda) {
    const auto details = [&] { return statementDetails(statement, dialect); };
    return passStatus<decltype(&isc_dsql_fetch)>(Entry::isc_dsql_fetch, details, status, statement,
                                                 dialect, sqlda);
}

ISC_STATUS isc_dsql_free_statement(ISC_STATUS* status, isc_stmt_handle* statement,
                                   unsigned short option) {
    const ISC_STATUS result = passStatus<decltype(&isc_dsql_free_statement)>(
        Entry::isc_dsql_free_statement, noDetails, status, statement, option);
    // Only DSQL_drop frees the statement itself. With DSQL_close the cursor is closed but the
    // statement can be executed again, so its handle must keep its value.
    return option == DSQL_drop ? released(result, statement) : result;
}

ISC_STATUS isc_dsql_set_cursor_name(ISC_STATUS* status, isc_stmt_handle* statement,
                                    const ISC_SCHAR* name, unsigned short type) {
    return passStatus<decltype(&isc_dsql_set_cursor_name)>(
        Entry::isc_dsql_set_cursor_name, noDetails, status, statement, name, type);
}

ISC_STATUS isc_dsql_sql_info(ISC_STATUS* status, isc_stmt_handle* statement, short itemsLength,
                             const ISC_SCHAR* items, short bufferLength, ISC_SCHAR* buffer) {
    return passStatus<decltype(&isc_dsql_sql_info)>(Entry::isc_dsql_sql_info, noDetails, status,
                                                    statement, itemsLength, items, bufferLength,
                                                    buffer);
}

// Blob handles are not entered in any book, so their log lines carry no attachment number. The BPB
// types here are unsigned, while isc_create_blob2 takes signed ones, and each has to follow the
// header.
ISC_STATUS isc_open_blob2(ISC_STATUS* status, isc_db_handle* database, isc_tr_handle* transaction,
                          isc_blob_handle* blob, ISC_QUAD* id, ISC_USHORT bpbLength,
                          const ISC_UCHAR* bpb) {
    return passStatus<decltype(&isc_open_blob2)>(Entry::isc_open_blob2, noDetails, status, database,
                                                 transaction, blob, id, bpbLength, bpb);
}

ISC_STATUS isc_create_blob2(ISC_STATUS* status, isc_db_handle* database, isc_tr_handle* transaction,
                            isc_blob_handle* blob, ISC_QUAD* id, short bpbLength,
                            const ISC_SCHAR* bpb) {
    return passStatus<decltype(&isc_create_blob2)>(Entry::isc_create_blob2, noDetails, status,
                                                   database, transaction, blob, id, bpbLength, bpb);
}

// A nonzero result need not be a failure: the client reports a partly read segment and the end of
// the blob this way too. Both pass through unchanged.
ISC_STATUS isc_get_segment(ISC_STATUS* status, isc_blob_handle* blob, unsigned short* actual,
                           unsigned short bufferLength, ISC_SCHAR* buffer) {
    return passStatus<decltype(&isc_get_segment)>(Entry::isc_get_segment, noDetails, status, blob,
                                                  actual, bufferLength, buffer);
}

ISC_STATUS isc_put_segment(ISC_STATUS* status, isc_blob_handle* blob, unsigned short length,
                           const ISC_SCHAR* buffer) {
    return passStatus<decltype(&isc_put_segment)>(Entry::isc_put_segment, noDetails, status, blob,
                                                  length, buffer);
}

// Released clears the handle on every reported success, including one that the fault plan put in
// place of the real result. No transaction ends here, so the third argument is left out.
ISC_STATUS isc_close_blob(ISC_STATUS* status, isc_blob_handle* blob) {
    return released(
        passStatus<decltype(&isc_close_blob)>(Entry::isc_close_blob, noDetails, status, blob),
        blob);
}

ISC_STATUS isc_cancel_blob(ISC_STATUS* status, isc_blob_handle* blob) {
    return released(
        passStatus<decltype(&isc_cancel_blob)>(Entry::isc_cancel_blob, noDetails, status, blob),
        blob);
}

ISC_STATUS isc_blob_info(ISC_STATUS* status, isc_blob_handle* blob, short itemsLength,
                         const ISC_SCHAR* items, short bufferLength, ISC_SCHAR* buffer) {
    return passStatus<decltype(&isc_blob_info)>(Entry::isc_blob_info, noDetails, status, blob,
                                                itemsLength, items, bufferLength, buffer);
}

// The client moves the caller's vector pointer on to the next message, which is why its address is
// passed and not a copy of the vector. Callers loop on this until it returns 0.
ISC_LONG fb_interpret(ISC_SCHAR* buffer, unsigned int length, const ISC_STATUS** vector) {
    return passPlain<decltype(&fb_interpret)>(Entry::fb_interpret, buffer, length, vector);
}

void fb_sqlstate(char* state, const ISC_STATUS* vector) {
    passPlain<decltype(&fb_sqlstate)>(Entry::fb_sqlstate, state, vector);
}

// The vector may be one that this library made up, and the real client reads it here all the same.
// Such a vector must therefore keep the client's layout and end with isc_arg_end.
ISC_LONG isc_sqlcode(const ISC_STATUS* vector) {
    return passPlain<decltype(&isc_sqlcode)>(Entry::isc_sqlcode, vector);
}

void isc_sql_interprete(short sqlcode, ISC_SCHAR* buffer, short length) {
    passPlain<decltype(&isc_sql_interprete)>(Entry::isc_sql_interprete, sqlcode, buffer, length);
}

// The bytes are read with the lowest first, so 04 01 with length 2 gives 1 * 256 + 4 = 260.
ISC_LONG isc_vax_integer(const ISC_SCHAR* bytes, short length) {
    return passPlain<decltype(&isc_vax_integer)>(Entry::isc_vax_integer, bytes, length);
}

// Services have no number in the attachment book. The log line has just the name and count of the
// call, so neither the service name nor the SPB, which can hold a password, is written.
ISC_STATUS isc_service_attach(ISC_STATUS* status, unsigned short nameLength, const ISC_SCHAR* name,
                              isc_svc_handle* service, unsigned short spbLength,
                              const ISC_SCHAR* spb) {
    return passStatus<decltype(&isc_service_attach)>(Entry::isc_service_attach, noDetails, status,
                                                     nameLength, name, service, spbLength, spb);
}

ISC_STATUS isc_service_start(ISC_STATUS* status, isc_svc_handle* service, isc_resv_handle* reserved,
                             unsigned short requestLength, const ISC_SCHAR* request) {
    return passStatus<decltype(&isc_service_start)>(Entry::isc_service_start, noDetails, status,
                                                    service, reserved, requestLength, request);
}

// Both request blocks and the result buffer go straight between caller and client. When the plan
// fails the call, the buffer is left unwritten.
ISC_STATUS isc_service_query(ISC_STATUS* status, isc_svc_handle* service, isc_resv_handle* reserved,
                             unsigned short sendLength, const ISC_SCHAR* send,
                             unsigned short requestLength, const ISC_SCHAR* request,
                             unsigned short bufferLength, ISC_SCHAR* buffer) {
    return passStatus<decltype(&isc_service_query)>(Entry::isc_service_query, noDetails, status,
                                                    service, reserved, sendLength, send,
                                                    requestLength, request, bufferLength, buffer);
}

ISC_STATUS isc_service_detach(ISC_STATUS* status, isc_svc_handle* service) {
    return passStatus<decltype(&isc_service_detach)>(Entry::isc_service_detach, noDetails, status,
                                                     service);
}

// Reads the lowest byte first like isc_vax_integer, but returns 64 bits, so it can also take
// values of 8 bytes.
ISC_INT64 isc_portable_integer(const ISC_UCHAR* bytes, short length) {
    return passPlain<decltype(&isc_portable_integer)>(Entry::isc_portable_integer, bytes, length);
}

// The header declares out as void*, though the client fills in a struct tm there. The caller has
// to supply one, as the compiler cannot check it.
void isc_decode_sql_date(const ISC_DATE* date, void* out) {
    passPlain<decltype(&isc_decode_sql_date)>(Entry::isc_decode_sql_date, date, out);
}

void isc_decode_sql_time(const ISC_TIME* time, void* out) {
    passPlain<decltype(&isc_decode_sql_time)>(Entry::isc_decode_sql_time, time, out);
}

void isc_decode_timestamp(const ISC_TIMESTAMP* timestamp, void* out) {
    passPlain<decltype(&isc_decode_timestamp)>(Entry::isc_decode_timestamp, timestamp, out);
}

// The conversions are counted and logged like the calls that reach a server, so a kill can be
// planned at one of them. With no status vector to fill, they go through passPlain.
void isc_encode_sql_date(const void* in, ISC_DATE* date) {
    passPlain<decltype(&isc_encode_sql_date)>(Entry::isc_encode_sql_date, in, date);
}

void isc_encode_sql_time(const void* in, ISC_TIME* time) {
    passPlain<decltype(&isc_encode_sql_time)>(Entry::isc_encode_sql_time, in, time);
}

void isc_encode_timestamp(const void* in, ISC_TIMESTAMP* timestamp) {
    passPlain<decltype(&isc_encode_timestamp)>(Entry::isc_encode_timestamp, in, timestamp);
}

}  // extern "C"
