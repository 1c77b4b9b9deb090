#pragma once

#include <map>
#include <string>
#include <vector>

namespace testing_support {

// CREATE TABLE ANAGRAFICA with all the register's columns: CODICE_CLIENTE integer
// key, CLI_FOR integer, BADGE varchar(20), the others varchar(40), unless overridden.
std::string anagraficaTableSql(const std::map<std::string, std::string>& types = {});

// INSERT of one patient row: code, CLI_FOR, BADGE (nullptr for NULL), COGNOME.
std::string patientInsertSql(int code, int cliFor, const char* badge,
                             const std::string& surname = "ROSSI");

// CREATE TABLE of an appointment table (ID integer key, BADGE varchar(20)) and its
// rows, ID 1, 2, 3... holding the codes in order (nullptr for NULL).
std::string appointmentTableSql(const std::string& name, const std::vector<const char*>& codes);

// A settings text with the given lines under [Agenda], with other sections around.
std::string settingsText(const std::vector<std::string>& agendaLines);

// CREATE TABLE IMPOSTAZIONI and its one row, holding that settings text.
std::string settingsRowSql(const std::vector<std::string>& agendaLines);

}  // namespace testing_support
