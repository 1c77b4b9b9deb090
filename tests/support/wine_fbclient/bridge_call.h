#pragma once

// What the Windows side of the bridge hands to its Unix side for one call of the
// client library: the arguments as 64-bit words (pointers mean the same on both
// sides, in one address space) and the result. The call's number is its line in
// the program's list of entry points, so both sides number them alike.

#include <stdint.h>

#include "database/client_entry_points.h"

enum bridge_call_number {
#define BRIDGE_CALL_NUMBER(member, symbol, kind) bridge_call_##symbol,
    DB_CLIENT_ENTRY_POINTS(BRIDGE_CALL_NUMBER)
#undef BRIDGE_CALL_NUMBER
        bridge_call_count
};

enum { bridge_max_arguments = 7, bridge_max_transaction_databases = 16 };

struct bridge_call {
    uint64_t argument[bridge_max_arguments];
    int64_t result;
    // isc_start_transaction's list: per database its handle, the length and the
    // parameter buffer; the Unix side lays it out as its own client expects.
    uint64_t databases[3 * bridge_max_transaction_databases];
};
