#pragma once

// What the Windows side of the bridge hands to its Unix side for one call of the
// client library: the arguments, each a pointer or an integer (pointers mean the
// same on both sides, in one address space), and the result. The call's number is
// its line in the program's list of entry points, so both sides number them alike.

#include <stdint.h>

#include "database/client_entry_points.h"

enum bridge_call_number {
#define BRIDGE_CALL_NUMBER(member, symbol, kind) bridge_call_##symbol,
    DB_CLIENT_ENTRY_POINTS(BRIDGE_CALL_NUMBER)
#undef BRIDGE_CALL_NUMBER
        bridge_call_count
};

enum { bridge_max_arguments = 9, bridge_max_transaction_databases = 16 };

union bridge_argument {
    const void* pointer;
    int64_t integer;
};

// One database of isc_start_transaction's variable list.
struct bridge_transaction_database {
    const void* handle;
    int64_t length;
    const void* parameters;
};

struct bridge_call {
    union bridge_argument argument[bridge_max_arguments];
    int64_t result;
    // The Unix side lays this list out as its own client expects.
    struct bridge_transaction_database databases[bridge_max_transaction_databases];
};
