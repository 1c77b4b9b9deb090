#pragma once

#include <string>
#include <vector>

#include "database/data_set.h"

namespace db {

// The columns of ANAGRAFICA that the patient register writes, in statement order.
const std::vector<std::string>& anagraficaColumns();

std::string patientSelectSql();
std::string patientModifySql();
std::string patientInsertSql();
std::string patientDeleteSql();
std::string patientRefreshSql();

// Gives a data set the register's five statements.
void configurePatientRegister(DataSet& dataSet);

// The settings data set's select.
inline constexpr const char* kSettingsSelectSql = "Select * from IMPOSTAZIONI ";

}  // namespace db
