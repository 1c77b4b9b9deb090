#include "database/client_library.h"

#include <dlfcn.h>

#include <mutex>

namespace db {

namespace {

// Looks one entry point up. A missing required one fails the load with the system's
// lookup message; a missing optional one stays null.
template <typename Function>
void resolve(void* handle, const char* name, EntryPoint kind, Function& target) {
    dlerror();
    void* symbol = dlsym(handle, name);
    if (symbol == nullptr) {
        const char* reason = dlerror();
        if (kind == EntryPoint::Optional) {
            target = nullptr;
            return;
        }
        throw DatabaseError::client(reason != nullptr ? reason : name);
    }
    target = reinterpret_cast<Function>(symbol);
}

}  // namespace

namespace client_error {
std::string entryPointMissing(const char* name) {
    return std::string("The client library has no entry point ") + name;
}
}  // namespace client_error

const char* ClientLibrary::defaultFileName() {
#ifdef _WIN32
    return "fbclient.dll";
#else
    return "libfbclient.so.2";
#endif
}

const ClientLibrary& ClientLibrary::shared() {
    static std::mutex mutex;
    static std::unique_ptr<ClientLibrary> library;
    std::lock_guard lock(mutex);
    if (!library) {
        library = load(defaultFileName());
    }
    return *library;
}

std::unique_ptr<ClientLibrary> ClientLibrary::load(const std::string& fileName) {
    void* handle = dlopen(fileName.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        throw DatabaseError::client(client_error::libraryNotFound(fileName));
    }
    // Owns the handle from here, so that a failed lookup unloads the library again.
    std::unique_ptr<ClientLibrary> library(new ClientLibrary(handle));
    ClientApi& api = library->api_;
#define DB_RESOLVE_ENTRY_POINT(member, symbol, kind) \
    resolve(handle, #symbol, EntryPoint::kind, api.member);
    DB_CLIENT_ENTRY_POINTS(DB_RESOLVE_ENTRY_POINT)
#undef DB_RESOLVE_ENTRY_POINT
    return library;
}

ClientLibrary::~ClientLibrary() {
    if (handle_ != nullptr) {
        dlclose(handle_);
    }
}

}  // namespace db
