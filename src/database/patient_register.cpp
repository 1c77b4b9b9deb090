/*
 * Builds the five statements of the patient register and hands them to a data set. One column list
 * drives the modify, insert and refresh texts, so a column added there reaches these three in the
 * same order. The select takes every column with an asterisk, and the delete needs only the key.
 * Nothing runs here: the texts carry named parameters that are filled in later.
 */
#include "database/patient_register.h"

#include <iterator>

namespace db {

namespace {

// The register's statements are kept as lines and sent as one text.
std::string joinLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        if (!text.empty()) {
            text += '\n';
        }
        text += line;
    }
    return text;
}

// The prefix goes before each name: an empty one gives "COGNOME, NOME, ...", a colon gives
// ":COGNOME, :NOME, ...".
std::string joinColumns(const std::string& prefix) {
    std::string list;
    for (const std::string& column : anagraficaColumns()) {
        if (!list.empty()) {
            list += ", ";
        }
        list += prefix + column;
    }
    return list;
}

// The columns of ANAGRAFICA in the table's order.
constexpr const char* kAnagraficaColumns[] = {
    "COGNOME",
    "NOME",
    "CODICE_CLIENTE",
    "INDIRIZZO",
    "CITTA",
    "CAP",
    "PROVINCIA",
    "NATO_A",
    "DATA_DI_NASCITA",
    "ETA",
    "CF",
    "TELEFONO",
    "INVIATO_DA",
    "DOTTORE",
    "SESSO",
    "COGNOMEF",
    "NOMEF",
    "INDIRIZZOF",
    "CITTAF",
    "CAPF",
    "PROVINCIAF",
    "PARENTELA",
    "NATO_AF",
    "DATA_DI_NASCITAF",
    "CFF",
    "IN_RICHIAMO",
    "MOTIVO_RICHIAMO",
    "MESE",
    "ANNO",
    "FREQUENZA",
    "VENUTO_RICHIAMO",
    "TELUFFICIO",
    "TELCELL",
    "FAX",
    "EMAIL",
    "PREZZIARIO",
    "GRAFICO",
    "CONIUGE",
    "PROFESSIONE",
    "TESSERASSN",
    "CONVENZIONATO",
    "COLPROTESI",
    "ALTRO",
    "FOTO",
    "SMS",
    "CONTO",
    "BADGE",
    "INTERESSI",
    "CAPOFAMIGLIA",
    "EVIDENZIA",
    "DATA_RICHIAMO",
    "NOTE_RICHIAMO",
    "CLI_FOR",
    "CASSA",
    "TIP_PAG",
    "INTRO_DATE",
    "FFLAG",
    "OLDCOD",
    "SUFFISSO",
    "AZIENDA",
    "GRUPP_FAM",
    "GRUPP_AZ",
    "INCURA",
    "DOC_TIPO",
    "DOC_DATA",
    "DOC_RIL",
    "DOC_NUM",
    "CODBRAXOLIN",
    "SESSOF",
    "CF_SOLVARA",
    "ESCLUSO_ELENCO",
    "PRIVACY",
};

}  // namespace

const std::vector<std::string>& anagraficaColumns() {
    // Built once, on the first call, and kept until the program ends, so callers may hold on to
    // the reference.
    static const std::vector<std::string> columns(std::begin(kAnagraficaColumns),
                                                  std::end(kAnagraficaColumns));
    return columns;
}

std::string patientSelectSql() {
    // A row whose CLI_FOR is NULL is left out as well, because NULL = 0 is not true in SQL.
    return "select * from ANAGRAFICA where CLI_FOR = 0 order by CODICE_CLIENTE";
}

// Sets every listed column, changed or not. An edit should therefore start from current values,
// which DataSet::refreshCurrentRow can read, or older ones are written back over newer ones.
std::string patientModifySql() {
    std::vector<std::string> lines = {"update ANAGRAFICA", "set"};
    const std::vector<std::string>& columns = anagraficaColumns();
    for (size_t i = 0; i < columns.size(); ++i) {
        // SQL takes no comma before "where", so the last column, PRIVACY, goes without one.
        lines.push_back("  " + columns[i] + " = :" + columns[i] +
                        (i + 1 < columns.size() ? "," : ""));
    }
    lines.emplace_back("where");
    // The key is itself among the columns set, so the old value needs a parameter of its own.
    // Changing code 12 to 15 sets CODICE_CLIENTE to 15 where it is still 12.
    lines.emplace_back("  CODICE_CLIENTE = :OLD_CODICE_CLIENTE");
    return joinLines(lines);
}

std::string patientInsertSql() {
    // Both lists come from the same columns in the same order, which pairs each value with its
    // column.
    return joinLines({"insert into ANAGRAFICA", "  (" + joinColumns("") + ")", "values",
                      "  (" + joinColumns(":") + ")"});
}

std::string patientDeleteSql() {
    return joinLines({"delete from ANAGRAFICA", "where", "  CODICE_CLIENTE = :OLD_CODICE_CLIENTE"});
}

std::string patientRefreshSql() {
    std::vector<std::string> lines = {"Select "};
    const std::vector<std::string>& columns = anagraficaColumns();
    for (size_t i = 0; i < columns.size(); ++i) {
        lines.push_back("  " + columns[i] + (i + 1 < columns.size() ? "," : ""));
    }
    lines.emplace_back("from ANAGRAFICA ");
    lines.emplace_back("where");
    // The key parameter has the plain column name here, not the OLD_ form of the modify and delete
    // texts.
    lines.emplace_back("  CODICE_CLIENTE = :CODICE_CLIENTE");
    return joinLines(lines);
}

// Call this before DataSet::open, which prepares the statements.
void configurePatientRegister(DataSet& dataSet) {
    dataSet.setSelectSql(patientSelectSql());
    dataSet.setModifySql(patientModifySql());
    dataSet.setInsertSql(patientInsertSql());
    dataSet.setDeleteSql(patientDeleteSql());
    dataSet.setRefreshSql(patientRefreshSql());
}

}  // namespace db
