#include "database/client_library.h"

#include <dlfcn.h>

#include <mutex>

#include "database/database_error.h"

namespace db {

namespace {

template <typename Function>
void resolve(void* handle, const char* name, Function& target) {
    dlerror();
    void* symbol = dlsym(handle, name);
    if (symbol == nullptr) {
        const char* reason = dlerror();
        throw DatabaseError::client(reason != nullptr ? reason : name);
    }
    target = reinterpret_cast<Function>(symbol);
}

}  // namespace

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
    std::unique_ptr<ClientLibrary> library(new ClientLibrary(handle));
    ClientApi& api = library->api_;
    resolve(handle, "isc_attach_database", api.attach_database);
    resolve(handle, "isc_detach_database", api.detach_database);
    resolve(handle, "isc_database_info", api.database_info);
    resolve(handle, "isc_start_transaction", api.start_transaction);
    resolve(handle, "isc_commit_transaction", api.commit_transaction);
    resolve(handle, "isc_commit_retaining", api.commit_retaining);
    resolve(handle, "isc_rollback_transaction", api.rollback_transaction);
    resolve(handle, "isc_rollback_retaining", api.rollback_retaining);
    resolve(handle, "isc_dsql_allocate_statement", api.dsql_allocate_statement);
    resolve(handle, "isc_dsql_prepare", api.dsql_prepare);
    resolve(handle, "isc_dsql_describe", api.dsql_describe);
    resolve(handle, "isc_dsql_describe_bind", api.dsql_describe_bind);
    resolve(handle, "isc_dsql_execute2", api.dsql_execute2);
    resolve(handle, "isc_dsql_fetch", api.dsql_fetch);
    resolve(handle, "isc_dsql_free_statement", api.dsql_free_statement);
    resolve(handle, "isc_dsql_sql_info", api.dsql_sql_info);
    resolve(handle, "isc_open_blob2", api.open_blob2);
    resolve(handle, "isc_create_blob2", api.create_blob2);
    resolve(handle, "isc_get_segment", api.get_segment);
    resolve(handle, "isc_put_segment", api.put_segment);
    resolve(handle, "isc_close_blob", api.close_blob);
    resolve(handle, "isc_cancel_blob", api.cancel_blob);
    resolve(handle, "fb_interpret", api.interpret);
    resolve(handle, "isc_sqlcode", api.sqlcode);
    resolve(handle, "isc_vax_integer", api.vax_integer);
    resolve(handle, "isc_decode_sql_date", api.decode_sql_date);
    resolve(handle, "isc_decode_sql_time", api.decode_sql_time);
    resolve(handle, "isc_decode_timestamp", api.decode_timestamp);
    return library;
}

ClientLibrary::~ClientLibrary() {
    if (handle_ != nullptr) {
        dlclose(handle_);
    }
}

}  // namespace db
