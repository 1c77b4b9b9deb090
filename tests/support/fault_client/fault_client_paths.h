#pragma once

#include <string>

namespace testing_support {

// The fault-injecting client library, libfault_fbclient.so (see fault_client.h).
std::string faultClientLibrary();

// A folder holding that library under the client's file name, libfbclient.so.2: put
// first in LD_LIBRARY_PATH, it stands in for the client of an unchanged executable.
std::string faultClientFolder();

// The probe executable of the fault library's tests (see fault_probe.cpp).
std::string faultProbe();

}  // namespace testing_support
