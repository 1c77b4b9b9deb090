/*
 * Returns three paths that the build supplies as preprocessor macros, each as a fresh string.
 */
#include "support/fault_client/fault_client_paths.h"

namespace testing_support {

std::string faultClientLibrary() {
    return FAULT_CLIENT_LIBRARY;
}

std::string faultClientFolder() {
    return FAULT_CLIENT_FOLDER;
}

std::string faultProbe() {
    return FAULT_PROBE;
}

}  // namespace testing_support
