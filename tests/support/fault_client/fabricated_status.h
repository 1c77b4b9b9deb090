#pragma once

#include <ibase.h>

#include "support/fault_client/fault_plan.h"

namespace fault_client {

// Writes the status vector that the client library gives for that kind of failure
// and returns its first code. The strings it points to are static.
ISC_STATUS fabricateStatus(Action action, ISC_STATUS* status);

// What the client gives once its server is gone: isc_net_write_err for a call on an
// attachment, and for a new attachment the failed connect to kLostServerHost.
ISC_STATUS fabricateLostStatus(bool attaching, ISC_STATUS* status);

}  // namespace fault_client
