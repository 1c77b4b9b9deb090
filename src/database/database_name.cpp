/*
 * Splits database connection names and file paths by searching for separators, without touching
 * the disk or the network. serviceTarget and serverAddress both try the "://" form first, then
 * look for the colon that ends a host, passing over a bracketed address. The first keeps the
 * server part as written so that the services manager's name can be appended; the second separates
 * host from port. The path helpers are independent of these two.
 */
#include "database/database_name.h"

#include <cctype>

namespace db {

namespace {

constexpr const char* kServiceManager = "service_mgr";

// serverPart must still end with its separator, as the manager's name is appended directly:
// "host:" becomes "host:service_mgr".
ServiceTarget onServer(const std::string& serverPart, std::string path) {
    return {serverPart + kServiceManager, std::move(path), true};
}

constexpr const char* kDefaultPort = "3050";

}  // namespace

ServiceTarget serviceTarget(const std::string& databaseName) {
    const auto local = [&databaseName] {
        return ServiceTarget{kServiceManager, databaseName, false};
    };
    // proto://host[:port]/path; xnet:// is the local protocol, with no host.
    if (const std::size_t scheme = databaseName.find("://"); scheme != std::string::npos) {
        // Skips the three characters of "://".
        const std::size_t hostStart = scheme + 3;
        if (databaseName.compare(0, scheme, "xnet") == 0) {
            return onServer(databaseName.substr(0, hostStart), databaseName.substr(hostStart));
        }
        const std::size_t slash = databaseName.find('/', hostStart);
        if (slash == std::string::npos) {
            return local();
        }
        return onServer(databaseName.substr(0, slash + 1), databaseName.substr(slash + 1));
    }
    // \\host\path, the named pipes of Windows.
    if (databaseName.rfind("\\\\", 0) == 0) {
        // Starts after the two leading backslashes, so this finds the one that ends the host.
        const std::size_t backslash = databaseName.find('\\', 2);
        if (backslash == std::string::npos) {
            return local();
        }
        return onServer(databaseName.substr(0, backslash + 1), databaseName.substr(backslash + 1));
    }
    // host:path, host/port:path, [address]:path; a colon inside the brackets is the
    // address's own.
    std::size_t searchFrom = 0;
    if (databaseName.rfind('[', 0) == 0) {
        const std::size_t bracket = databaseName.find(']');
        if (bracket == std::string::npos) {
            return local();
        }
        searchFrom = bracket;
    }
    const std::size_t colon = databaseName.find(':', searchFrom);
    // Testing colon == 1 first guarantees that there is a character 0 to read. "C:\x.fdb" is
    // local, while "ab:x.fdb" names a server.
    const bool driveLetter =
        colon == 1 && std::isalpha(static_cast<unsigned char>(databaseName[0])) != 0;
    if (colon == std::string::npos || colon == 0 || driveLetter) {
        return local();
    }
    return onServer(databaseName.substr(0, colon + 1), databaseName.substr(colon + 1));
}

ServerAddress serverAddress(const std::string& databaseName) {
    // proto://host[:port]/path
    if (const std::size_t scheme = databaseName.find("://"); scheme != std::string::npos) {
        const std::size_t hostStart = scheme + 3;
        const std::size_t slash = databaseName.find('/', hostStart);
        const std::string server = databaseName.substr(hostStart, slash - hostStart);
        const std::size_t colon = server.rfind(':');
        // A "]" after the last colon means that colon belongs to the address: "[::1]" takes the
        // default port, "[::1]:3051" gives host "[::1]" and port "3051".
        if (colon == std::string::npos || server.find(']', colon) != std::string::npos) {
            return {server, kDefaultPort};
        }
        return {server.substr(0, colon), server.substr(colon + 1)};
    }
    std::size_t searchFrom = 0;
    if (databaseName.rfind('[', 0) == 0) {
        searchFrom = databaseName.find(']');
        if (searchFrom == std::string::npos) {
            return {};
        }
    }
    const std::size_t colon = databaseName.find(':', searchFrom);
    if (colon == std::string::npos) {
        return {};
    }
#ifdef _WIN32
    // A drive letter, where the name is a Windows one.
    if (colon == 1) {
        return {};
    }
#endif
    const std::string server = databaseName.substr(0, colon);
    // In "host/3051:path" the server part is "host/3051", which splits into "host" and "3051".
    const std::size_t slash = server.find('/', searchFrom);
    if (slash == std::string::npos) {
        return {server, kDefaultPort};
    }
    return {server.substr(0, slash), server.substr(slash + 1)};
}

std::string folderOf(const std::string& path) {
    // A colon counts here but not in fileNameOf: for "C:x.fdb" the folder is "C:" and the file
    // name is the whole text.
    const std::size_t last = path.find_last_of("\\/:");
    return last == std::string::npos ? std::string() : path.substr(0, last + 1);
}

// The result is a view into the caller's characters, which must outlive it; the same holds for
// fileStemOf and parentOf.
std::string_view fileNameOf(std::string_view path) {
    const std::size_t separator = path.find_last_of("/\\");
    return separator == std::string_view::npos ? path : path.substr(separator + 1);
}

std::string_view fileStemOf(std::string_view path) {
    std::string_view name = fileNameOf(path);
    // Working on the file name alone keeps a dot in a folder out of it. "a.tar.gz" gives "a.tar",
    // and ".cfg" stays whole because its dot is at 0.
    if (const std::size_t dot = name.rfind('.'); dot != std::string_view::npos && dot > 0) {
        name = name.substr(0, dot);
    }
    return name;
}

std::string_view parentOf(std::string_view path) {
    const std::size_t separator = path.find_last_of("/\\");
    // A path directly under the root, such as "/x", also gives an empty parent, just like a path
    // with no separator.
    return separator == std::string_view::npos ? std::string_view() : path.substr(0, separator);
}

}  // namespace db
