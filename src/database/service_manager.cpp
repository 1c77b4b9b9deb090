/*
 * Runs a database backup through the services manager and blocks until it has ended.
 * backupDatabase splits the database name into a service name and a path, builds the request,
 * attaches and hands the request to run. The attachment lives for that one call, and its
 * destructor detaches on success and on an exception alike.
 */
#include "database/service_manager.h"

#include <array>
#include <cctype>

#include "database/database_error.h"
#include "database/database_name.h"
#include "database/info_reply.h"
#include "database/parameter_buffers.h"

namespace db {

namespace {}  // namespace

ServiceAttachment::ServiceAttachment(const ClientApi& api, const std::string& serviceName,
                                     const std::vector<std::string>& paramLines)
    : api_(api) {
    const auto attach = need(api_, &ClientApi::service_attach);
    // Looked up before attaching and its result dropped: the destructor calls service_detach
    // without a check, so a library lacking it must be refused here.
    need(api_, &ClientApi::service_detach);
    const std::string spb = buildServiceAttachBuffer(paramLines);
    ISC_STATUS_ARRAY status{};
    isc_svc_handle handle = 0;
    attach(status, 0, serviceName.c_str(), &handle, static_cast<unsigned short>(spb.size()),
           spb.data());
    // A throw here leaves no object, so the destructor does not run and there is no handle to
    // detach.
    throwIfFailed(api_, status);
    handle_ = handle;
}

ServiceAttachment::~ServiceAttachment() {
    ISC_STATUS_ARRAY ignored{};
    api_.service_detach(ignored, &handle_);
}

void ServiceAttachment::run(const std::string& request) {
    const auto start = need(api_, &ClientApi::service_start);
    const auto query = need(api_, &ClientApi::service_query);
    ISC_STATUS_ARRAY status{};
    start(status, &handle_, nullptr, static_cast<unsigned short>(request.size()), request.data());
    throwIfFailed(api_, status);
    // Without verbose output each query waits for the service: an empty line means it
    // has ended, and an error it ended with comes back in the query's status.
    const char items[] = {isc_info_svc_line};
    std::array<char, 4096> reply{};
    for (;;) {
        reply.fill(0);
        query(status, &handle_, nullptr, 0, nullptr, sizeof items, items,
              static_cast<unsigned short>(reply.size()), reply.data());
        throwIfFailed(api_, status);
        const auto line = findInfoItem({reply.data(), reply.size()}, isc_info_svc_line);
        const bool cutShort = reply[0] == isc_info_truncated;
        // A line with text means the service is still working, so its text is dropped and the next
        // query is sent. A truncated reply does not count as the end either, even when no line is
        // found in it.
        if (!cutShort && (!line || line->empty())) {
            return;
        }
    }
}

void backupDatabase(const ClientApi& api, const std::string& databaseName,
                    const std::vector<std::string>& paramLines, const std::string& backupFile) {
    const ServiceTarget target = serviceTarget(databaseName);
    const std::string request = buildBackupRequest(target.databasePath, backupFile);
    ServiceAttachment service(api, target.serviceName, paramLines);
    service.run(request);
}

}  // namespace db
