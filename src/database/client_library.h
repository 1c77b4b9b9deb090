#pragma once

#include <ibase.h>

#include <memory>
#include <string>
#include <type_traits>

#include "database/client_entry_points.h"
#include "database/database_error.h"

namespace db {

enum class EntryPoint { Required, Optional };

// The client library's entry points, resolved by name when the library is loaded
// (the list: client_entry_points.h). A missing Optional one is null; call it
// through need().
struct ClientApi {
// A member name cannot be put in parentheses.
#define DB_CLIENT_API_MEMBER(member, symbol, kind) \
    decltype(&(symbol)) member = nullptr;  // NOLINT(bugprone-macro-parentheses)
    DB_CLIENT_ENTRY_POINTS(DB_CLIENT_API_MEMBER)
#undef DB_CLIENT_API_MEMBER
};

// The name the library exports for a member of ClientApi.
template <typename Function>
const char* entryPointName(Function ClientApi::*member) {
#define DB_CLIENT_API_NAME(name, symbol, kind)                                         \
    if constexpr (std::is_same_v<Function ClientApi::*, decltype(&ClientApi::name)>) { \
        if (member == &ClientApi::name) {                                              \
            return #symbol;                                                            \
        }                                                                              \
    }
    DB_CLIENT_ENTRY_POINTS(DB_CLIENT_API_NAME)
#undef DB_CLIENT_API_NAME
    return "?";
}

namespace client_error {
std::string entryPointMissing(const char* name);
}  // namespace client_error

// An entry point that may be missing: returns it, or throws DatabaseError (client
// kind) naming it when the loaded library lacks it.
template <typename Function>
Function need(const ClientApi& api, Function ClientApi::*member) {
    Function function = api.*member;
    if (function == nullptr) {
        throw DatabaseError::client(client_error::entryPointMissing(entryPointName(member)));
    }
    return function;
}

// The loaded client library. The shared instance is the program's one piece of
// global state: loaded when the first data-access object is made, kept until exit.
//
// Lifetime: every Connection keeps a reference to its library, and every object of
// this layer reaches the library through its connection, so a library must outlive
// all connections made on it. The shared instance lives until the program ends;
// one from load() must be kept by its caller until its connections are gone.
class ClientLibrary {
public:
    // The client library's file name that a failed load names: the platform's last
    // one tried (on Windows fbclient.dll is tried first, then gds32.dll).
    static std::string defaultFileName();

    // Loads the default library on first use; throws DatabaseError (client kind)
    // when it cannot be loaded or lacks a required entry point. A failed load is
    // tried again on the next call. Safe to call from any thread.
    static const ClientLibrary& shared();

    // Loads a library from a given file; for tests and tools. Throws as shared().
    static std::unique_ptr<ClientLibrary> load(const std::string& fileName);

    // Unloads the library: nothing made on it may be used afterwards.
    ~ClientLibrary();
    ClientLibrary(const ClientLibrary&) = delete;
    ClientLibrary& operator=(const ClientLibrary&) = delete;

    const ClientApi& api() const { return api_; }

private:
    explicit ClientLibrary(void* handle) : handle_(handle) {}
    // Takes the loaded library's handle and resolves the entry points.
    static std::unique_ptr<ClientLibrary> resolveAll(void* handle);

    void* handle_;
    ClientApi api_{};
};

}  // namespace db
