#include "database/client_library.h"

#include <mutex>

#include "platform/client_library_loading.h"

namespace db {

namespace {

// Looks one entry point up. A missing required one fails the load with the system's
// lookup message; a missing optional one stays null.
template <typename Function>
void resolve(void* handle, const char* name, EntryPoint kind, Function& target) {
    try {
        target = reinterpret_cast<Function>(platform::findSymbol(handle, name));
    } catch (const platform::LoadError& error) {
        if (kind == EntryPoint::Required) {
            throw DatabaseError::client(error.what());
        }
        target = nullptr;
    }
}

// The library loaded by that name; null when it cannot be.
void* loaded(const std::string& fileName) {
    try {
        return platform::openLibrary(fileName);
    } catch (const platform::LoadError&) {
        return nullptr;
    }
}

}  // namespace

namespace client_error {
std::string entryPointMissing(const char* name) {
    return std::string("The client library has no entry point ") + name;
}
}  // namespace client_error

std::string ClientLibrary::defaultFileName() {
    return platform::clientLibraryFileNames().back();
}

const ClientLibrary& ClientLibrary::shared() {
    static std::mutex mutex;
    static std::unique_ptr<ClientLibrary> library;
    std::lock_guard lock(mutex);
    if (!library) {
        // The first name that loads is the library; a broken one still says why.
        for (const std::string& name : platform::clientLibraryFileNames()) {
            if (void* handle = loaded(name)) {
                library = resolveAll(handle);
                break;
            }
        }
        if (!library) {
            throw DatabaseError::client(client_error::libraryNotFound(defaultFileName()));
        }
    }
    return *library;
}

std::unique_ptr<ClientLibrary> ClientLibrary::load(const std::string& fileName) {
    void* handle = loaded(fileName);
    if (handle == nullptr) {
        throw DatabaseError::client(client_error::libraryNotFound(fileName));
    }
    return resolveAll(handle);
}

std::unique_ptr<ClientLibrary> ClientLibrary::resolveAll(void* handle) {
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
        platform::closeLibrary(handle_);
    }
}

}  // namespace db
