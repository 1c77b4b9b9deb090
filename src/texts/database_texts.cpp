/*
 * Puts a row count or an SQL type number into fixed Italian error messages for the database layer;
 * neither message ends in a full stop.
 */
#include "texts/database_texts.h"

namespace texts {

std::string updateChangedRows(const std::string& dataSet, std::int64_t rows) {
    return dataSet + ": l'aggiornamento ha modificato " + std::to_string(rows) +
           " righe invece di una: la chiave della tabella non identifica una sola riga";
}

std::string valueTypeUnreadable(int sqlType) {
    return "Un valore di tipo SQL " + std::to_string(sqlType) +
           " non si può leggere come testo: il programma non conosce questo tipo di colonna";
}

}  // namespace texts
