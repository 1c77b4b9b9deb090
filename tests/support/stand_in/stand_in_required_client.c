/* A library that has the client library's required entry points only, as empty
   functions that are never called: loading it shows which entry points are optional.
   It follows the program's own list, so a new required entry point is in it too. */
#include "database/client_entry_points.h"

#define STAND_IN_Required(symbol) \
    int symbol(void) {            \
        return 1;                 \
    }
#define STAND_IN_Optional(symbol)
#define STAND_IN_ENTRY_POINT(member, symbol, kind) STAND_IN_##kind(symbol)

DB_CLIENT_ENTRY_POINTS(STAND_IN_ENTRY_POINT)
