/*
 * Generates the benchmark's practice and writes it into the two databases. make() shuffles the old
 * codes from the seed, and rowOwners() deals the rows out to the patients from the same seed. The
 * fill functions insert what these two yield, each in one transaction on a connection of its own.
 * The tables must exist by then; those for the appointments come from configDdl(). Since
 * everything follows from the options, the owners can be worked out again later to check a result.
 */
#include "practice_data.h"

#include <algorithm>
#include <array>
#include <numeric>
#include <random>

#include "database/connection.h"
#include "database/sql_statement.h"
#include "database/transaction.h"
#include "support/db_helpers.h"
#include "support/firebird_tools.h"
#include "support/practice_sql.h"

namespace bench {

namespace {

namespace fs = std::filesystem;

// Rows sent per execution of the filling block: the codes travel end to end in one
// varchar parameter of at most this many bytes.
constexpr std::size_t kFillBytes = 32000;

std::string settingsText(const Practice& practice) {
    std::vector<std::string> lines;
    for (std::size_t t = 0; t < practice.options.tables; ++t) {
        // One line per table, numbered from 1 like the table names: Tabella1=AGENDA1,
        // Tabella2=AGENDA2.
        lines.push_back("Tabella" + std::to_string(t + 1) + "=" + practice.tableName(t));
    }
    return testing_support::settingsText(lines);
}

}  // namespace

Practice Practice::make(const Options& options) {
    Practice practice{options, {}};
    std::vector<std::size_t> codes(options.patients);
    std::iota(codes.begin(), codes.end(), std::size_t{1});
    std::mt19937 random(options.seed);
    std::shuffle(codes.begin(), codes.end(), random);
    for (const std::size_t code : codes) {
        practice.oldCodes.push_back(std::to_string(code));
    }
    return practice;
}

std::vector<std::uint32_t> Practice::rowOwners(std::size_t table) const {
    std::vector<std::uint32_t> owners(options.rows);
    for (std::size_t i = 0; i < owners.size(); ++i) {
        // Dealt out in turn before shuffling, so the shares differ by one row at most: 7 rows over
        // 3 patients give 3, 2 and 2.
        owners[i] = static_cast<std::uint32_t>(i % options.patients);
    }
    // Each table gets a seed of its own, or all of them would have the same order: with seed 1 the
    // first takes 7920 and the second 7921. The filling and the later checks both rely on this
    // sequence, so both have to get it from here.
    std::mt19937 random(options.seed * 7919U + static_cast<unsigned>(table) + 1U);
    std::shuffle(owners.begin(), owners.end(), random);
    return owners;
}

std::string Practice::configDdl() const {
    std::string sql = "create table IMPOSTAZIONI (IMPOSTAZIONI blob sub_type text);\n";
    sql += "insert into IMPOSTAZIONI values (" + testing_support::sqlLiteral(settingsText(*this)) +
           ");\n";
    for (std::size_t t = 0; t < options.tables; ++t) {
        // BADGE has no index, as in the users' databases.
        sql += "create table " + tableName(t) +
               " (ID integer not null primary key, BADGE varchar(20), DATA_ORA timestamp,"
               " DURATA integer, NOTE varchar(40));\n";
    }
    return sql;
}

void Practice::fillPatients(const fs::path& file) const {
    const auto attachment = testing_support::makeConnection(file.string(), 1);
    db::Connection& connection = *attachment;
    connection.setConnected(true);
    db::Transaction transaction(connection);
    transaction.start();
    db::SqlStatement insert(connection, transaction);
    insert.setNamedParameters(false);
    insert.setText(
        "insert into ANAGRAFICA (CODICE_CLIENTE, CLI_FOR, BADGE, COGNOME, NOME, CITTA, TELEFONO,"
        " SESSO) values (?, 0, ?, ?, ?, ?, ?, ?)");
    static const std::array<const char*, 6> surnames = {"ROSSI",    "BIANCHI", "VERDI",
                                                        "ESPOSITO", "COLOMBO", "RICCI"};
    static const std::array<const char*, 5> names = {"MARIO", "LUCIA", "PAOLO", "ANNA", "LUCA"};
    // Surnames repeat every 6 patients and first names every 5, so a full name comes back after
    // 30. Some cities and telephones are null: patient 0 has neither, patient 4 lacks the city and
    // patient 3 the telephone.
    for (std::size_t i = 0; i < oldCodes.size(); ++i) {
        // Parameters count the question marks, not the columns: CLI_FOR is a literal 0 in the
        // statement, so BADGE is parameter 1 although it is the third column.
        insert.setParameter(std::size_t{0}, db::SqlValue::text(Practice::patientKey(i)));
        insert.setParameter(std::size_t{1}, db::SqlValue::text(oldCodes[i]));
        insert.setParameter(std::size_t{2}, db::SqlValue::text(surnames[i % surnames.size()]));
        insert.setParameter(std::size_t{3}, db::SqlValue::text(names[i % names.size()]));
        insert.setParameter(std::size_t{4},
                            i % 4 == 0 ? db::SqlValue::null() : db::SqlValue::text("MILANO"));
        insert.setParameter(std::size_t{5},
                            i % 3 == 0 ? db::SqlValue::null() : db::SqlValue::text("02 1234567"));
        insert.setParameter(std::size_t{6}, db::SqlValue::text(i % 2 == 0 ? "M" : "F"));
        insert.execute();
    }
    transaction.commit();
    connection.setConnected(false);
}

void Practice::fillAppointments(const fs::path& file) const {
    // Starts at 1 so that the division below holds even without any codes.
    std::size_t width = 1;
    for (const std::string& code : oldCodes) {
        width = std::max(width, code.size());
    }
    const auto attachment = testing_support::makeConnection(file.string(), 3);
    db::Connection& connection = *attachment;
    connection.setConnected(true);
    db::Transaction transaction(connection);
    transaction.start();
    // Whole codes only. With 2000 patients the longest code has 4 digits, so 8000 rows go in one
    // execution and 100000 rows take 13, the last with 4000.
    const std::size_t perExecution = kFillBytes / width;
    for (std::size_t t = 0; t < options.tables; ++t) {
        // The rows are made on the server from a list of codes, each padded to the
        // same width: far faster than one round trip per row.
        db::SqlStatement fill(connection, transaction);
        // The block's own variables are written with a colon, such as :ID and :CODES, and must not
        // be taken for named parameters.
        fill.setNamedParameters(false);
        // The block cuts CODES into pieces of the fixed width, from position 1 on (1, 5, 9 for a
        // width of 4), and trims the padding off each. The other columns follow from the ID: row
        // 10 is set at 09:10, lasts 15 + 2 * 15 = 45 minutes and has a note.
        fill.setText("execute block (FIRST_ID integer = ?, CODES varchar(" +
                     std::to_string(kFillBytes) +
                     ") = ?)\n"
                     "as\n"
                     "declare I integer = 1;\n"
                     "declare ID integer;\n"
                     "begin\n"
                     "  ID = FIRST_ID;\n"
                     "  while (I < char_length(CODES)) do\n"
                     "  begin\n"
                     "    insert into " +
                     tableName(t) +
                     " (ID, BADGE, DATA_ORA, DURATA, NOTE) values (:ID,"
                     " trim(substring(:CODES from :I for " +
                     std::to_string(width) +
                     ")), dateadd(:ID * 7 minute to timestamp '2015-01-01 08:00'),"
                     " 15 + mod(:ID, 4) * 15, iif(mod(:ID, 10) = 0, 'controllo', null));\n"
                     "    I = I + " +
                     std::to_string(width) +
                     ";\n"
                     "    ID = ID + 1;\n"
                     "  end\n"
                     "end");
        const std::vector<std::uint32_t> owners = rowOwners(t);
        for (std::size_t first = 0; first < owners.size(); first += perExecution) {
            std::string codes;
            const std::size_t last = std::min(owners.size(), first + perExecution);
            for (std::size_t r = first; r < last; ++r) {
                std::string code = oldCodes[owners[r]];
                // The last code is padded too, as the block steps by the full width and
                // char_length counts trailing spaces.
                code.resize(width, ' ');
                codes += code;
            }
            // IDs go on from one execution to the next, so that a row's ID stays its index in the
            // owners plus 1. With 8000 rows each, the second execution starts at 8001.
            fill.setParameter(std::size_t{0}, db::SqlValue::text(std::to_string(first + 1)));
            fill.setParameter(std::size_t{1}, db::SqlValue::text(codes));
            fill.execute();
        }
    }
    transaction.commit();
    connection.setConnected(false);
}

}  // namespace bench
