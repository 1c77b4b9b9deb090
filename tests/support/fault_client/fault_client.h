#pragma once

// The fault-injecting client library (libfault_fbclient.so): what it reads from its
// environment and what its fabricated failures carry. Shared by the library and the
// tests that drive it.
namespace fault_client {

// The entry point to fail, by name (isc_commit_retaining, ...).
inline constexpr const char* kEntryVariable = "FBFAULT_ENTRY";
// Which call of that entry point in the process fails: 1 for the first.
inline constexpr const char* kAtVariable = "FBFAULT_AT";
// What happens then: one of the action names below.
inline constexpr const char* kActionVariable = "FBFAULT_ACTION";
// "1": every call of the entry point from that one on fails, not only that one.
inline constexpr const char* kRepeatVariable = "FBFAULT_REPEAT";
// A file that gets one line per call.
inline constexpr const char* kLogVariable = "FBFAULT_LOG";
// The real client library, by absolute path.
inline constexpr const char* kRealClientVariable = "FBFAULT_REAL_CLIENT";
inline constexpr const char* kDefaultRealClient = "/usr/lib/x86_64-linux-gnu/libfbclient.so.2";

// SIGKILL instead of making the call.
inline constexpr const char* kKillBefore = "kill_before";
// The call is made, then SIGKILL before it returns.
inline constexpr const char* kKillAfter = "kill_after";
// SIGSTOP before the call, which is made once the process is continued: a workstation
// that hangs in the middle of a run.
inline constexpr const char* kStopBefore = "stop_before";
// Fails without making the call, as a row held by another transaction does:
// isc_deadlock, isc_update_conflict, isc_concurrent_transaction.
inline constexpr const char* kLockConflict = "lock_conflict";
// Fails without making the call, as a server that died does: isc_net_read_err.
// From then on the process's connections are gone, as with a real server: every
// call on them fails with isc_net_write_err without being made, a rollback, detach
// or release of a statement or blob rolls back or releases the real one and reports
// success, and a new attachment fails to connect to kLostServerHost. So the work
// that was not committed before the failure is never committed after it.
inline constexpr const char* kLostConnection = "lost_connection";
// Fails without making the call, as a write to a full disk does: isc_io_error
// ("write", kFullDiskFile), isc_io_write_err, ENOSPC.
inline constexpr const char* kDiskFull = "disk_full";

// The transaction number that a fabricated lock conflict names.
inline constexpr long kConflictingTransaction = 4242;
// The host that a new attachment fails to reach after a lost connection.
inline constexpr const char* kLostServerHost = "127.0.0.1";
// The file name that a fabricated write failure names.
inline constexpr const char* kFullDiskFile = "/fault-injected/database.fdb";

// Log lines: "<entry point> call=<n>[ <key>=<value>...][ fault=<action>]", where n
// counts the calls of that entry point, and the keys are
//   db=<n>         the attachment the call makes or works on: each attach or create
//                  call gets the next number, 1 for the first, and the handles made
//                  on it carry it; 0 for a handle made before this library saw it
//                  (attach, create, statement allocation, prepare, execute, fetch,
//                  and before each tpb=)
//   name=<hex>     the database name (isc_attach_database, isc_create_database)
//   dpb=<hex>      the DPB, with the password bytes replaced by '*' (2a)
//   tpb=<hex>      the TPB; one "db=<n> tpb=<hex>" per database of the transaction
//   dialect=<n>    the dialect argument of isc_dsql_prepare, isc_dsql_execute(2),
//                  isc_dsql_fetch, isc_dsql_execute_immediate, isc_dsql_exec_immed2
// Each line is written with one write() to a file opened with O_APPEND before the
// call is made, so a kill never leaves half a line.

}  // namespace fault_client
