#pragma once

#include <string>
#include <string_view>

// How database names and the paths in them split, in one place: the client library's
// reading of a connection name, and the folder and file parts of a path whose
// separators may be either system's (a server's disk may be another system's).
namespace db {

// The services manager that reaches a database, and the database's name as that
// manager knows it.
struct ServiceTarget {
    // "service_mgr" for a local file (the embedded engine's own manager), else the
    // server part of the name followed by service_mgr: "host:service_mgr",
    // "host/3051:service_mgr", "inet://host/service_mgr".
    std::string serviceName;
    // The name without its server part.
    std::string databasePath;
    // A server does the work, on its own disk and with its own rights.
    bool onServer = false;
};

// Reads the server part of a connection name as the client library does:
// "host:path", "host/port:path", "[v6 address]:path", "proto://host/path",
// "\\host\path"; a drive letter ("C:\...") or no colon is a local file.
ServiceTarget serviceTarget(const std::string& databaseName);

// The server part of a database name as the client library reads it, "" for a local
// file: "host" of "host:path" or "host/port:path"; port "3050" when none is given.
struct ServerAddress {
    std::string host;
    std::string port;
};
ServerAddress serverAddress(const std::string& databaseName);

// The folder part of a path: up to and including its last "\", "/" or ":"; empty
// when it has none.
std::string folderOf(const std::string& path);

// The part after the last "/" or "\\"; the whole when there is none.
std::string_view fileNameOf(std::string_view path);

// fileNameOf without its extension (the last "." and what follows, unless the name
// begins with it).
std::string_view fileStemOf(std::string_view path);

// The part before the last "/" or "\\", without it; empty when there is none.
std::string_view parentOf(std::string_view path);

}  // namespace db
