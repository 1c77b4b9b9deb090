/*
 * Empty bodies let main make both calls without a platform check.
 */
#include "platform/standard_streams.h"

namespace platform {

void ensureStandardStreams() {}

void ignoreBrokenPipes() {}

}  // namespace platform
