#pragma once

#include <ibase.h>

#include <string>

namespace fault_client {

// Lower-case hex of the bytes; "" for a null pointer or a length below 1.
std::string hex(const void* bytes, long length);

// The DPB in hex with the bytes of each password replaced by '*'. A buffer that
// does not parse as version 1 clumplets is logged by its length only, since it may
// hold a password where it cannot be found.
std::string maskedDpbHex(const ISC_SCHAR* dpb, short length);

// The database name of isc_attach_database in hex (length 0: up to the NUL).
std::string databaseNameHex(const ISC_SCHAR* name, short length);

}  // namespace fault_client
