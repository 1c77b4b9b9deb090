/*
 * Builds the SQL scripts and settings text that fill the test databases. Each SQL builder returns
 * whole statements ending in a semicolon and newline, so their results can be joined, provided the
 * ANAGRAFICA table comes before its inserts. The settings row wraps the plain settings text in a
 * literal.
 */
#include "support/practice_sql.h"

#include "database/patient_register.h"
#include "support/firebird_tools.h"

namespace testing_support {

std::string anagraficaTableSql(const std::map<std::string, std::string>& types) {
    std::string sql = "create table ANAGRAFICA (";
    bool first = true;
    for (const std::string& column : db::anagraficaColumns()) {
        std::string type = "varchar(40)";
        if (column == "CODICE_CLIENTE") {
            type = "integer not null primary key";
        } else if (column == "CLI_FOR") {
            type = "integer";
        } else if (column == "BADGE") {
            type = "varchar(20)";
        }
        // An override replaces the whole type text, so one for CODICE_CLIENTE must itself say "not
        // null primary key" to keep the key. Names that match no column are ignored.
        if (const auto found = types.find(column); found != types.end()) {
            type = found->second;
        }
        sql += first ? "" : ", ";
        sql += column;
        sql += ' ';
        sql += type;
        first = false;
    }
    return sql + ");\n";
}

std::string patientInsertSql(int code, int cliFor, const char* badge, const std::string& surname) {
    // A null pointer becomes the bare keyword, while "" still goes through sqlLiteral as a string.
    const std::string badgeSql = badge == nullptr ? "null" : sqlLiteral(badge);
    return "insert into ANAGRAFICA (CODICE_CLIENTE, CLI_FOR, BADGE, COGNOME) values (" +
           std::to_string(code) + ", " + std::to_string(cliFor) + ", " + badgeSql + ", " +
           sqlLiteral(surname) + ");\n";
}

std::string appointmentTableSql(const std::string& name, const std::vector<const char*>& codes) {
    std::string sql =
        "create table " + name + " (ID integer not null primary key, BADGE varchar(20));\n";
    int id = 0;
    for (const char* code : codes) {
        // NULL codes use up an ID too: {"A", nullptr} gives row 1 with A and row 2 with NULL.
        sql += "insert into " + name + " values (" + std::to_string(++id) + ", " +
               (code == nullptr ? std::string("null") : sqlLiteral(code)) + ");\n";
    }
    return sql;
}

std::string settingsText(const std::vector<std::string>& agendaLines) {
    std::string text = "[Generale]\r\nStudio=Studio Demo\r\n[Agenda]\r\n";
    for (const std::string& line : agendaLines) {
        text += line + "\r\n";
    }
    // The closing section holds a key outside [Agenda], which a reader that ignores section
    // headers would wrongly pick up.
    return text + "[Stampa]\r\nTabellaX=NON_QUESTA\r\n";
}

std::string settingsRowSql(const std::vector<std::string>& agendaLines) {
    return "create table IMPOSTAZIONI (IMPOSTAZIONI blob sub_type text);\n"
           "insert into IMPOSTAZIONI values (" +
           sqlLiteral(settingsText(agendaLines)) + ");\n";
}

}  // namespace testing_support
