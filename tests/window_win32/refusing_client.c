/* A client library that loads, and refuses every attach through the status vector as
   the real one reports a file it cannot open: the window shows that failure in its
   error box. Every other required entry point is an empty function never called. */
#include <stdint.h>
#include <stdio.h>
#include <string.h>

/* The three that answer are defined below; the other library's stubs of them take
   other names. */
#define isc_attach_database unused_attach_database
#define fb_interpret unused_interpret
#define isc_sqlcode unused_sqlcode
#include "support/stand_in/stand_in_required_client.c"
#undef isc_attach_database
#undef fb_interpret
#undef isc_sqlcode

enum { kArgGds = 1, kArgEnd = 0, kIoError = 335544344 };
static const char kRefusal[] = "Stand-in client: attach refused";

intptr_t isc_attach_database(intptr_t* status, short nameLength, const char* name, void* handle,
                             short parametersLength, const char* parameters) {
    (void)nameLength;
    (void)name;
    (void)handle;
    (void)parametersLength;
    (void)parameters;
    status[0] = kArgGds;
    status[1] = kIoError;
    status[2] = kArgEnd;
    return status[1];
}

/* One text for the whole vector. */
int fb_interpret(char* buffer, unsigned size, const intptr_t** cursor) {
    if ((*cursor)[0] == kArgEnd) {
        return 0;
    }
    snprintf(buffer, size, "%s", kRefusal);
    *cursor += 2;
    return (int)strlen(buffer);
}

int isc_sqlcode(const intptr_t* status) {
    (void)status;
    return -902;
}
