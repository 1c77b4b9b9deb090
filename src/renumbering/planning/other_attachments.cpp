/*
 * Finds out who else is attached to a database and turns it into the operator's warning. Two
 * queries on the monitoring tables, each in its own short read-only transaction, give the other
 * attachments and tell whether the user can see those of others. The rows then pass through
 * hostOf(), programOf() and printableName() to become source texts, which
 * otherAttachmentsWarning() merges across both databases. The functions share no state, so the
 * queries can run in either order.
 */
#include "renumbering/planning/other_attachments.h"

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <utility>

#include "database/database_name.h"
#include "database/sql_names.h"
#include "database/sql_statement.h"
#include "database/sql_value.h"
#include "database/transaction.h"
#include "platform/workstation.h"
#include "texts/operator_texts.h"

namespace renumbering {

namespace {

// An embedded attachment (no remote protocol) served by this very process is one of
// the program's own: on the embedded engine no other process can open the file.
constexpr const char* kOtherAttachmentsSql =
    "select MON$REMOTE_ADDRESS, MON$REMOTE_PROCESS, MON$USER from MON$ATTACHMENTS"
    " where MON$ATTACHMENT_ID <> CURRENT_CONNECTION and coalesce(MON$SYSTEM_FLAG, 0) = 0"
    " and not (MON$REMOTE_PROTOCOL is null and MON$SERVER_PID = :PID)"
    " order by MON$ATTACHMENT_ID";

// Gives one row, for this connection itself: 1 when it is embedded or its user is SYSDBA, holds
// the RDB$ADMIN role or owns the database, else 0, and the user's name beside it. The owner is
// read from the system table RDB$DATABASE, which belongs to whoever owns the database.
constexpr const char* kSeesEveryAttachmentSql =
    "select case when a.MON$REMOTE_PROTOCOL is null or CURRENT_USER = 'SYSDBA'"
    " or CURRENT_ROLE = 'RDB$ADMIN' or CURRENT_USER = (select r.RDB$OWNER_NAME"
    " from RDB$RELATIONS r where r.RDB$RELATION_NAME = 'RDB$DATABASE') then 1 else 0 end,"
    " CURRENT_USER from MON$ATTACHMENTS a where a.MON$ATTACHMENT_ID = CURRENT_CONNECTION";

// Sources named in the line before the rest is only counted: the box stays readable.
constexpr std::size_t kSourcesNamed = 5;

std::string trimmed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) {
        return {};
    }
    // A character other than a blank was found above, so the search from the end finds one too. "
    // ab " has its first at 2 and its last at 3, which gives a length of 2.
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// "192.168.1.20/49152" names the workstation; its port says nothing to the operator.
std::string_view hostOf(std::string_view address) {
    const std::size_t slash = address.rfind('/');
    // Only digits after the last slash count as a port; otherwise the address is kept whole. The
    // check for a slash at the very end is needed because all_of is true of an empty range.
    if (slash == std::string_view::npos || slash + 1 == address.size() ||
        !std::all_of(address.begin() + static_cast<std::ptrdiff_t>(slash) + 1, address.end(),
                     [](char c) { return c >= '0' && c <= '9'; })) {
        return address;
    }
    return address.substr(0, slash);
}

// A full path says less than the program's file name.
std::string_view programOf(std::string_view process) {
    return db::fileNameOf(process);
}

}  // namespace

std::string printableName(std::string_view text, std::size_t maxBytes) {
    std::string result;
    for (const char c : text) {
        // Where char is signed, the bytes of a UTF-8 sequence are negative and would pass for
        // control characters below 0x20.
        const auto byte = static_cast<unsigned char>(c);
        result += byte < 0x20 || byte == 0x7f ? '?' : c;
    }
    if (result.size() > maxBytes) {
        std::size_t cut = maxBytes;
        // result[cut] is the first byte to be dropped. While it continues a UTF-8 sequence the cut
        // moves back, at most three times since a sequence has up to four bytes. With a limit of
        // 64 and a two-byte letter at bytes 63 and 64, the cut falls at 63. The dots come on top,
        // so the text can be three bytes longer than maxBytes.
        for (int back = 0;
             back < 3 && cut > 0 && (static_cast<unsigned char>(result[cut]) & 0xc0U) == 0x80U;
             ++back) {
            --cut;
        }
        result = result.substr(0, cut) + "...";
    }
    return result;
}

std::string attachmentSourceText(const OtherAttachment& attachment) {
    return texts::attachmentSource(printableName(hostOf(attachment.remoteAddress)),
                                   printableName(programOf(attachment.remoteProcess)));
}

std::optional<std::string> userSeeingOnlyItsOwn(db::Connection& connection) {
    db::Transaction transaction(connection, db::Transaction::Access::ReadOnly);
    transaction.start();
    db::SqlStatement statement(connection, transaction);
    statement.setText(kSeesEveryAttachmentSql);
    statement.execute();
    std::optional<std::string> user;
    // A 0 in the first column means a limited view; a 1, or no row at all, leaves the result
    // empty.
    if (statement.fetch() && statement.value(0).asText() == "0") {
        user = db::withoutTrailingBlanks(statement.value(1).asText());
    }
    statement.close();
    transaction.commit();
    return user;
}

std::vector<OtherAttachment> otherAttachments(db::Connection& connection) {
    db::Transaction transaction(connection, db::Transaction::Access::ReadOnly);
    transaction.start();
    db::SqlStatement statement(connection, transaction);
    statement.setText(kOtherAttachmentsSql);
    // The server process of an embedded attachment is the program itself, so this number lets the
    // query drop the program's own embedded attachments. Remote ones are kept whatever their
    // server process.
    statement.setParameter("PID", db::SqlValue::integer(platform::processId()));
    statement.execute();
    std::vector<OtherAttachment> result;
    while (statement.fetch()) {
        result.push_back({trimmed(statement.value(0).asText()),
                          trimmed(statement.value(1).asText()),
                          trimmed(statement.value(2).asText())});
    }
    statement.close();
    transaction.commit();
    return result;
}

// The count is of attachments while the list is of distinct sources: one program attached once to
// each database counts as 2 but is named once.
std::string otherAttachmentsWarning(const std::vector<OtherAttachment>& patients,
                                    const std::vector<OtherAttachment>& config, bool appointments) {
    const std::size_t count = patients.size() + config.size();
    if (count == 0) {
        return {};
    }
    // A workstation usually holds both databases: each source is named once.
    std::vector<std::string> sources;
    for (const std::vector<OtherAttachment>* side : {&patients, &config}) {
        for (const OtherAttachment& attachment : *side) {
            // Compared as printed, after the port and the path are dropped, so two connections of
            // one program on one host merge though their ports differ. The patients' sources come
            // first, and so are the first to be named.
            std::string source = attachmentSourceText(attachment);
            if (std::find(sources.begin(), sources.end(), source) == sources.end()) {
                sources.push_back(std::move(source));
            }
        }
    }
    // The run reserves the tables it changes: the others can read them, not write them.
    return texts::otherAttachmentsWarning(count, texts::joined(sources, kSourcesNamed),
                                          appointments);
}

}  // namespace renumbering
