/*
 * Checks how the connections other clients hold on a database are found and how the Italian
 * warning about them is worded. The attachment tests open real connections, first through a test
 * server and then on the embedded engine, and ask one connection about the rest. The warning cases
 * need no database: hand-made lists for the two databases go in and the whole text is compared.
 * The first test joins the two halves by building a warning from a list that was really read.
 */
#include "renumbering/planning/other_attachments.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/db_helpers.h"
#include "support/firebird_tools.h"
#include "support/temp_dir.h"
#include "support/test_server.h"

namespace renumbering {

// Failures show the fields.
void PrintTo(const OtherAttachment& a, std::ostream* out) {
    *out << "{" << a.remoteAddress << ", " << a.remoteProcess << ", " << a.user << "}";
}

}  // namespace renumbering

namespace {

using renumbering::OtherAttachment;
using renumbering::otherAttachments;
using renumbering::otherAttachmentsWarning;
using testing_support::makeConnection;

TEST(OtherAttachments, OnAServerListsTheOtherClientsAsTheyAreNow) {
    testing_support::TestServer server;
    const std::string url = server.url(server.createDatabase("patients.fdb", ""));
    // Dialect 1, as the patients side connects.
    auto ours = makeConnection(url, 1);
    // A connection has to be open before it can be asked about the others, so each test connects
    // first.
    ours->setConnected(true);
    // The server's own attachments (cache writer, garbage collector) are left out.
    EXPECT_TRUE(otherAttachments(*ours).empty());

    auto other = makeConnection(url);
    other->setConnected(true);
    // One reading, kept for all the checks below, which therefore describe the same moment.
    const std::vector<OtherAttachment> seen = otherAttachments(*ours);
    // Stops the test here when the count is wrong, since seen[0] is read next.
    ASSERT_EQ(seen.size(), 1U);
    // rfind with position 0 is a prefix test. What follows the slash is the client's port, which
    // changes from run to run.
    EXPECT_EQ(seen[0].remoteAddress.rfind("127.0.0.1/", 0), 0U) << seen[0].remoteAddress;
    // The other connection is opened by this very process, so the program reported for it must be
    // the path /proc gives for the running test.
    EXPECT_EQ(seen[0].remoteProcess, std::filesystem::read_symlink("/proc/self/exe").string());
    EXPECT_EQ(seen[0].user, testing_support::kTestUser);
    // The warning shortens both fields: the port goes from the address and the folders go from the
    // program's path.
    EXPECT_NE(otherAttachmentsWarning(seen, {}, true).find("127.0.0.1 (renumbering_tests)"),
              std::string::npos);

    // Each call reads afresh: the client that went is no longer listed.
    other->setConnected(false);
    EXPECT_TRUE(otherAttachments(*ours).empty());
}

// A user who is neither the administrator nor the owner sees only its own
// connections: SYSDBA's client is out of its sight, and that is said.
TEST(OtherAttachments, AUserOtherThanTheAdministratorOrTheOwnerSeesOnlyItsOwn) {
    testing_support::TestServer server;
    // The script run at creation adds the second user, so the server already knows RECEPTION when
    // that connection logs in.
    const std::string url = server.url(server.createDatabase(
        "patients.fdb", "create user RECEPTION password 'banco';\ncommit;\n"));
    auto administrator = makeConnection(url, 1);
    administrator->setConnected(true);
    EXPECT_EQ(renumbering::userSeeingOnlyItsOwn(*administrator), std::nullopt);
    db::Connection reception(1);
    reception.setDatabaseName(url);
    reception.setParams({"user_name=RECEPTION", "password=banco"});
    reception.setConnected(true);
    // An empty list alone would read as nobody else being attached, although the administrator is
    // connected at this moment. The next check tells the two situations apart by returning the
    // user's name.
    EXPECT_TRUE(otherAttachments(reception).empty());
    EXPECT_EQ(renumbering::userSeeingOnlyItsOwn(reception), "RECEPTION");
    // The opposite direction proves that both connections are there, so the empty list above comes
    // from what RECEPTION may see.
    EXPECT_EQ(otherAttachments(*administrator).size(), 1U);

    // On the embedded engine nobody else can be attached, whoever the user is.
    testing_support::TempDir dir;
    db::Connection embedded(1);
    // A plain file path instead of a server url selects the embedded engine. The user is the same
    // as above, so only the kind of connection can change the answer.
    embedded.setDatabaseName(testing_support::createDatabase(dir.file("p.fdb"), "").string());
    embedded.setParams({"user_name=RECEPTION", "password=banco"});
    embedded.setConnected(true);
    EXPECT_EQ(renumbering::userSeeingOnlyItsOwn(embedded), std::nullopt);
}

TEST(OtherAttachments, OnTheEmbeddedEngineTheProgramsOwnAttachmentsAreNotListed) {
    testing_support::TempDir dir;
    const std::string file = testing_support::createDatabase(dir.file("p.fdb"), "").string();
    auto first = makeConnection(file, 1);
    auto second = makeConnection(file);
    first->setConnected(true);
    second->setConnected(true);
    // Asked from both sides, so neither the order of connecting nor the dialect makes one of the
    // two count as a stranger.
    EXPECT_TRUE(otherAttachments(*first).empty());
    EXPECT_TRUE(otherAttachments(*second).empty());
}

// One warning to build: the connections found on each database, whether the appointments are
// reserved too, and the exact text expected.
struct WarningCase {
    // Also the suffix of the test's name, so it must be unique and made of letters and digits.
    const char* name;
    std::vector<OtherAttachment> patients;
    std::vector<OtherAttachment> config;
    std::string expected;
    bool appointments = true;
};

void PrintTo(const WarningCase& c, std::ostream* out) {
    *out << c.name;
}

// True for a program that waits for locks as for one that does not.
const std::string kAfterWrite =
    ": chi prova a modificarli riceve subito un errore, oppure resta in attesa fino alla fine "
    "della conversione, quando la sua connessione viene chiusa e la modifica non viene salvata.";
// Starts with a full stop because it is joined straight after the closing parenthesis of the last
// source. It must stay below kAfterWrite, which it copies when it is initialised.
const std::string kConsequence =
    ". Finché la conversione lavora, da lì i pazienti e gli appuntamenti si potranno solo "
    "leggere" +
    kAfterWrite;

class Warning : public testing::TestWithParam<WarningCase> {};

TEST_P(Warning, NamesHowManyAndFromWhere) {
    EXPECT_EQ(
        otherAttachmentsWarning(GetParam().patients, GetParam().config, GetParam().appointments),
        GetParam().expected);
}

// The two desks differ in path style: the program's name is what follows the last backslash here
// and the last slash in the next one.
const OtherAttachment kDesk1{"192.168.1.20/49152", "C:\\Programmi\\Studio\\STUDIO.EXE", "SYSDBA"};
const OtherAttachment kDesk2{"192.168.1.21/50000", "/opt/studio/studio", "SYSDBA"};

// The numbers in the cases: two connections on one database and one on the other make 3, from two
// sources. In NamesMadeSafe "bad?name?" is 9 bytes, so 55 of the 70 x fill the 64 allowed before
// the dots. In the next case the two-byte character would take bytes 64 and 65, so the cut falls
// back to 63. Of seven sources five are named, leaving "altri 2".
INSTANTIATE_TEST_SUITE_P(
    Cases, Warning,
    testing::Values(
        WarningCase{"None", {}, {}, ""},
        WarningCase{"OneOnTheConfiguration",
                    {},
                    {kDesk1},
                    "Attenzione: c'è un'altra connessione aperta ai database, da 192.168.1.20 "
                    "(STUDIO.EXE)" +
                        kConsequence},
        // A workstation holding both databases is named once, and counted twice.
        WarningCase{"SameWorkstationOnBothAndAnother",
                    {kDesk1, kDesk2},
                    {kDesk1},
                    "Attenzione: ci sono 3 altre connessioni aperte ai database, da 192.168.1.20 "
                    "(STUDIO.EXE), 192.168.1.21 (studio)" +
                        kConsequence},
        // Without the appointment update only the patients are reserved.
        WarningCase{"AppointmentsNotReserved",
                    {kDesk1},
                    {},
                    "Attenzione: c'è un'altra connessione aperta ai database, da 192.168.1.20 "
                    "(STUDIO.EXE). Finché la conversione lavora, da lì i pazienti si potranno "
                    "solo leggere (gli appuntamenti no)" +
                        kAfterWrite,
                    false},
        WarningCase{"UnknownAddressAndProcess",
                    {{"", "", "SYSDBA"}},
                    {},
                    "Attenzione: c'è un'altra connessione aperta ai database, da indirizzo "
                    "sconosciuto (programma sconosciuto)" +
                        kConsequence},
        // Names come from the other clients: no control character and no endless name
        // reaches the box.
        WarningCase{"NamesMadeSafe",
                    {{"10.0.0.1/1", "bad\nname\x7f" + std::string(70, 'x'), "U"}},
                    {},
                    "Attenzione: c'è un'altra connessione aperta ai database, da 10.0.0.1 "
                    "(bad?name?" +
                        std::string(55, 'x') + "...)" + kConsequence},
        WarningCase{"LongNameCutBeforeAMultiByteCharacter",
                    {{"10.0.0.1",
                      std::string(63, 'a') + "\xc3\xa9"
                                             "b",
                      "U"}},
                    {},
                    "Attenzione: c'è un'altra connessione aperta ai database, da 10.0.0.1 (" +
                        std::string(63, 'a') + "...)" + kConsequence},
        WarningCase{"ManySourcesCountedPastTheFifth",
                    {{"h1", "p", ""},
                     {"h2", "p", ""},
                     {"h3", "p", ""},
                     {"h4", "p", ""},
                     {"h5", "p", ""},
                     {"h6", "p", ""},
                     {"h7", "p", ""}},
                    {},
                    "Attenzione: ci sono 7 altre connessioni aperte ai database, da h1 (p), h2 "
                    "(p), h3 (p), h4 (p), h5 (p) e altri 2" +
                        kConsequence}),
    [](const testing::TestParamInfo<WarningCase>& caseInfo) { return caseInfo.param.name; });

}  // namespace
