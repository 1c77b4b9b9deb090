/*
 * _exit runs no exit handlers and flushes no stdio buffers.
 */
#include <unistd.h>

#include "platform/process_end.h"

namespace platform {

void endProcessNow(int status) {
    ::_exit(status);
}

}  // namespace platform
