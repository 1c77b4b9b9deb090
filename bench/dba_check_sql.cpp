/*
 * Counts the patients whose code changes and the appointment rows that move or are orphaned, with
 * one grouped query per table. The first pass groups the register by old code, adds up the patient
 * counts and fills a map from old code to new. The second groups each appointment table by code
 * and looks every group up in that map. The two databases are never attached together: the first
 * is detached before the second is opened, and only the counts and the map carry over.
 */
#include "dba_check_sql.h"

#include <unordered_map>

#include "database/connection.h"
#include "database/sql_statement.h"
#include "database/transaction.h"
#include "support/db_helpers.h"

namespace bench {

namespace {

// Per distinct old code: the register number of its first patient (who gets its
// rows), how many patients hold it, and how many of them get another code.
constexpr const char* kMappingSql =
    "select BADGE, min(N), count(*), sum(iif(BADGE is distinct from cast(N as varchar(18)), 1, "
    "0))\n"
    "from (select BADGE, row_number() over (order by CODICE_CLIENTE) as N\n"
    "      from ANAGRAFICA where CLI_FOR = 0)\n"
    "group by BADGE";

}  // namespace

// The result holds one entry per table in the order of `tables`, also for an empty table, so
// callers can compare by index.
DbaCheck dbaCheck(const std::filesystem::path& patientsFile,
                  const std::filesystem::path& configFile, const std::vector<std::string>& tables) {
    DbaCheck check;
    // Old code -> new code, for the codes some patient holds.
    std::unordered_map<std::string, std::string> mapping;
    {
        const auto attachment = testing_support::makeConnection(patientsFile.string(), 1);
        attachment->setConnected(true);
        db::Transaction transaction(*attachment);
        transaction.start();
        db::SqlStatement select(*attachment, transaction);
        select.setText(kMappingSql);
        select.execute();
        while (select.fetch()) {
            // If patients 1 and 4 both hold code 7, the group is (7, 1, 2, 2): two patients, two
            // codes changing, and 7 maps to 1, the first holder's number.
            check.patients += static_cast<std::size_t>(std::stoll(select.value(2).asText()));
            check.codesChanging += static_cast<std::size_t>(std::stoll(select.value(3).asText()));
            // Patients without a code were counted above, and as changing, since "is distinct
            // from" treats null as a value. They add no mapping, because no row can be matched to
            // them by code.
            if (!select.value(0).isNull) {
                mapping.emplace(select.value(0).asText(), select.value(1).asText());
            }
        }
        transaction.commit();
        attachment->setConnected(false);
    }
    const auto attachment = testing_support::makeConnection(configFile.string(), 3);
    attachment->setConnected(true);
    db::Transaction transaction(*attachment);
    transaction.start();
    for (const std::string& table : tables) {
        DbaTableCounts counts;
        db::SqlStatement select(*attachment, transaction);
        select.setText("select BADGE, count(*) from " + table + " group by BADGE");
        select.execute();
        while (select.fetch()) {
            const auto rows = static_cast<std::size_t>(std::stoll(select.value(1).asText()));
            counts.rows += rows;
            // Rows without a code count in the table's total only, neither as moving nor as
            // orphaned.
            if (select.value(0).isNull) {
                continue;
            }
            const std::string code = select.value(0).asText();
            const auto found = mapping.find(code);
            // A code no patient holds makes its whole group orphaned. A code that maps to itself
            // leaves its rows where they are, so they enter neither count.
            if (found == mapping.end()) {
                counts.orphaned += rows;
            } else if (found->second != code) {
                counts.moving += rows;
            }
        }
        check.tables.push_back(counts);
    }
    transaction.commit();
    attachment->setConnected(false);
    return check;
}

}  // namespace bench
