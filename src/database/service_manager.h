#pragma once

#include <ibase.h>

#include <string>
#include <vector>

#include "database/client_library.h"

namespace db {

// One attachment to a services manager, detached when destroyed.
//
// The client library of api must outlive it. Every call that can fail throws DatabaseError: a
// client error when the library lacks the services entry points, else the status
// vector's error, as a connection's are.
class ServiceAttachment {
public:
    // paramLines: the connection's "user_name=" and "password=" lines.
    ServiceAttachment(const ClientApi& api, const std::string& serviceName,
                      const std::vector<std::string>& paramLines);
    ~ServiceAttachment();
    ServiceAttachment(const ServiceAttachment&) = delete;
    ServiceAttachment& operator=(const ServiceAttachment&) = delete;
    ServiceAttachment(ServiceAttachment&&) = delete;
    ServiceAttachment& operator=(ServiceAttachment&&) = delete;

    // Starts the request and waits for the service to end; the error the service
    // ends with is thrown.
    void run(const std::string& request);

private:
    const ClientApi& api_;
    isc_svc_handle handle_ = 0;
};

// A backup of the database (a connection's name and parameter lines) into the file,
// as "gbak -b -se" makes it: by the services manager of the database's server, which
// writes the file on its own disk, or by the embedded engine's for a local file.
// Throws DatabaseError.
void backupDatabase(const ClientApi& api, const std::string& databaseName,
                    const std::vector<std::string>& paramLines, const std::string& backupFile);

}  // namespace db
