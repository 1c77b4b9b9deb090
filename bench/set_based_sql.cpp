#include "set_based_sql.h"

#include "database/connection.h"
#include "database/sql_statement.h"
#include "database/transaction.h"
#include "support/db_helpers.h"
#include "support/firebird_tools.h"

namespace bench {

namespace {

constexpr const char* kMapTable =
    "create table RENUMBER_MAP (OLD_CODE varchar(20) not null primary key,"
    " NEW_CODE varchar(20) not null)";

// Per distinct old code among the first K patients, its first patient's number, as
// an integer: in dialect 1 the number comes as a double, whose text past 99999 would
// be "1e+05".
constexpr const char* kMappingSql =
    "select BADGE, cast(min(N) as integer) from (select BADGE, row_number() over (order by "
    "CODICE_CLIENTE) as N\n"
    "                           from ANAGRAFICA where CLI_FOR = 0)\n"
    "where N <= ? and BADGE is not null group by BADGE";

constexpr const char* kMergeSql =
    "merge into ANAGRAFICA A\n"
    "using (select CODICE_CLIENTE, row_number() over (order by CODICE_CLIENTE) as N\n"
    "       from ANAGRAFICA where CLI_FOR = 0) M\n"
    "on A.CODICE_CLIENTE = M.CODICE_CLIENTE and M.N <= ?\n"
    "when matched then update set A.BADGE = M.N";

std::string updateSql(const std::string& table) {
    return "update " + table +
           " T set T.BADGE = (select M.NEW_CODE from RENUMBER_MAP M where M.OLD_CODE = T.BADGE)\n"
           "where exists (select 1 from RENUMBER_MAP M where M.OLD_CODE = T.BADGE"
           " and M.NEW_CODE <> M.OLD_CODE)";
}

}  // namespace

void setBasedRenumbering(const std::filesystem::path& patientsFile,
                         const std::filesystem::path& configFile,
                         const std::vector<std::string>& tables, std::size_t records) {
    const auto patients = testing_support::makeConnection(patientsFile.string(), 1);
    const auto config = testing_support::makeConnection(configFile.string(), 3);
    patients->setConnected(true);
    config->setConnected(true);
    {
        db::Transaction ddl(*config);
        ddl.start();
        db::SqlStatement create(*config, ddl);
        create.setText(kMapTable);
        create.execute();
        ddl.commit();
    }
    db::Transaction patientsTransaction(*patients);
    db::Transaction configTransaction(*config);
    patientsTransaction.start();
    configTransaction.start();
    const db::SqlValue limit = db::SqlValue::text(std::to_string(records));
    {
        db::SqlStatement mapping(*patients, patientsTransaction);
        mapping.setNamedParameters(false);
        mapping.setText(kMappingSql);
        mapping.setParameter(std::size_t{0}, limit);
        db::SqlStatement insert(*config, configTransaction);
        insert.setNamedParameters(false);
        insert.setText("insert into RENUMBER_MAP (OLD_CODE, NEW_CODE) values (?, ?)");
        mapping.execute();
        while (mapping.fetch()) {
            insert.setParameter(std::size_t{0}, db::SqlValue::text(mapping.value(0).asText()));
            insert.setParameter(std::size_t{1}, db::SqlValue::text(mapping.value(1).asText()));
            insert.execute();
        }
    }
    for (const std::string& table : tables) {
        db::SqlStatement update(*config, configTransaction);
        update.setText(updateSql(table));
        update.execute();
    }
    {
        db::SqlStatement merge(*patients, patientsTransaction);
        merge.setNamedParameters(false);
        merge.setText(kMergeSql);
        merge.setParameter(std::size_t{0}, limit);
        merge.execute();
    }
    configTransaction.commit();
    patientsTransaction.commit();
    patients->setConnected(false);
    config->setConnected(false);
}

}  // namespace bench
