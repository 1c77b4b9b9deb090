/*
 * Checks how a database name is taken apart, working on text alone with no server. The first test
 * splits paths into folder, file name and stem; the second separates the server part from the path
 * and derives the services manager's name, the host and the port.
 */
#include "database/database_name.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Paths as either system writes them, and as a server's disk may hold them.
TEST(DatabaseName, SplitsPathsAtEitherSystemsSeparator) {
    struct Case {
        std::string path, parent, fileName, stem;
    };
    // The last separator of either kind splits the path, and the last dot ends the stem: "a.b.fdb"
    // gives "a.b". A leading dot starts no extension, and a trailing separator leaves the file
    // name empty.
    for (const Case& c :
         std::vector<Case>{{"C:\\Tirvo\\Quelmar\\Database\\Pazienti.GDB",
                            "C:\\Tirvo\\Quelmar\\Database", "Pazienti.GDB", "Pazienti"},
                           {"/srv/dati/Agenda.fdb", "/srv/dati", "Agenda.fdb", "Agenda"},
                           {"D:/dati\\misti/a.b.fdb", "D:/dati\\misti", "a.b.fdb", "a.b"},
                           {"Pazienti", "", "Pazienti", "Pazienti"},
                           {".nascosto", "", ".nascosto", ".nascosto"},
                           {"/srv/dati/", "/srv/dati", "", ""},
                           {"", "", "", ""}}) {
        EXPECT_EQ(db::parentOf(c.path), c.parent) << c.path;
        EXPECT_EQ(db::fileNameOf(c.path), c.fileName) << c.path;
        EXPECT_EQ(db::fileStemOf(c.path), c.stem) << c.path;
    }
}

// The server part as the client library reads it, and its host and port for messages.
TEST(DatabaseName, ReadsTheServerPartAsTheClientLibraryDoes) {
    struct Case {
        std::string name, serviceName, databasePath, host, port;
    };
    // Without a port in the name 3050 is reported, but the service name stays without one. In the
    // inet form a single slash ends the server part and is not kept, so "dati/a.fdb" results. A
    // local name has neither host nor port.
    for (const Case& c : std::vector<Case>{
             {"server:/dati/a.fdb", "server:service_mgr", "/dati/a.fdb", "server", "3050"},
             {"server/3051:C:\\dati\\a.fdb", "server/3051:service_mgr", "C:\\dati\\a.fdb", "server",
              "3051"},
             {"inet://server:3052/dati/a.fdb", "inet://server:3052/service_mgr", "dati/a.fdb",
              "server", "3052"},
             {"[::1]:/dati/a.fdb", "[::1]:service_mgr", "/dati/a.fdb", "[::1]", "3050"},
             {"/dati/a.fdb", "service_mgr", "/dati/a.fdb", "", ""}}) {
        const db::ServiceTarget target = db::serviceTarget(c.name);
        EXPECT_EQ(target.serviceName, c.serviceName) << c.name;
        EXPECT_EQ(target.databasePath, c.databasePath) << c.name;
        EXPECT_EQ(target.onServer, !c.host.empty()) << c.name;
        const db::ServerAddress address = db::serverAddress(c.name);
        EXPECT_EQ(address.host, c.host) << c.name;
        EXPECT_EQ(address.port, c.port) << c.name;
    }
}

}  // namespace
