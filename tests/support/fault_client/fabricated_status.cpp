#include "support/fault_client/fabricated_status.h"

#include <cerrno>
#include <initializer_list>

#include "support/fault_client/fault_client.h"

namespace fault_client {

namespace {

ISC_STATUS stringArgument(const char* text) {
    return reinterpret_cast<ISC_STATUS>(text);
}

ISC_STATUS fill(ISC_STATUS* status, std::initializer_list<ISC_STATUS> vector) {
    if (status != nullptr) {
        ISC_STATUS* out = status;
        for (const ISC_STATUS value : vector) {
            *out++ = value;
        }
    }
    return *(vector.begin() + 1);
}

}  // namespace

ISC_STATUS fabricateStatus(Action action, ISC_STATUS* status) {
    // Each vector fits the 20 entries of ISC_STATUS_ARRAY.
    switch (action) {
        case Action::LockConflict:
            // As a no-wait update or a WITH LOCK fetch of a row held elsewhere.
            return fill(status, {isc_arg_gds, isc_deadlock, isc_arg_gds, isc_update_conflict,
                                 isc_arg_gds, isc_concurrent_transaction, isc_arg_number,
                                 kConflictingTransaction, isc_arg_end});
        case Action::LostConnection:
            // The vector that the client gives for a call running when the server dies.
            return fill(status, {isc_arg_gds, isc_net_read_err, isc_arg_end});
        case Action::DiskFull:
            // As the engine reports a page write that fails.
            return fill(status, {isc_arg_gds, isc_io_error, isc_arg_string, stringArgument("write"),
                                 isc_arg_string, stringArgument(kFullDiskFile), isc_arg_gds,
                                 isc_io_write_err, isc_arg_unix, ENOSPC, isc_arg_end});
        case Action::None:
        case Action::KillBefore:
        case Action::KillAfter:
        case Action::StopBefore:
            break;
    }
    return fill(status, {isc_arg_gds, 0, isc_arg_end});
}

ISC_STATUS fabricateLostStatus(bool attaching, ISC_STATUS* status) {
    if (attaching) {
        return fill(status, {isc_arg_gds, isc_network_error, isc_arg_string,
                             stringArgument(kLostServerHost), isc_arg_gds, isc_net_connect_err,
                             isc_arg_end});
    }
    return fill(status, {isc_arg_gds, isc_net_write_err, isc_arg_end});
}

}  // namespace fault_client
