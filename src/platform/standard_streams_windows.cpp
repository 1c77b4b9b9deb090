/*
 * Satisfies the shared startup call on Windows by doing nothing.
 */
#include "platform/standard_streams.h"

namespace platform {

void ensureStandardStreams() {}

}  // namespace platform
