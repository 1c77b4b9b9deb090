#pragma once

// ---- The labels of a finished run's report, a CSV that a spreadsheet opens. The
// report of an earlier run is found again by its run's line, so these stay as they are.
namespace texts {

inline constexpr const char* kReportHeader = "CODICE_CLIENTE;Vecchio codice;Nuovo codice";
inline constexpr const char* kReportStarted = "Conversione avviata";
inline constexpr const char* kReportRunId = "Identità della conversione";
inline constexpr const char* kReportPatientsDatabase = "Database dei pazienti";
inline constexpr const char* kReportConfigDatabase = "Database di configurazione";
inline constexpr const char* kReportNullCodes = "Vecchio codice NULL (non vuoto), CODICE_CLIENTE";
inline constexpr const char* kReportAdded =
    "Aggiunti dopo l'inizio, con il loro codice, CODICE_CLIENTE";
inline constexpr const char* kReportPatients = "Pazienti";
inline constexpr const char* kReportAppointments = "Appuntamenti";
inline constexpr const char* kReportNotUpdated = "non aggiornati";
inline constexpr const char* kReportTableNotUpdated = "non aggiornata";
inline constexpr const char* kReportTablesHeader =
    "Tabella;Righe aggiornate;Righe lasciate (cambiate da altri)";
inline constexpr const char* kReportRowLeft = "Riga lasciata";
inline constexpr const char* kReportRowWasOf = "era del paziente CODICE_CLIENTE ";

}  // namespace texts
