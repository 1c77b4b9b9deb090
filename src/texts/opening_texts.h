#pragma once

#include <string>

#include "texts/operator_texts.h"

// The first line of a database that does not open for one of the common reasons:
// what happened, which of the two databases it was and what to do. The engine's own
// text follows it in the message. side is kPatientsRole or kConfigRole; name is the
// database as it was given.
namespace texts {

// The table that the database of that side must hold: ANAGRAFICA or IMPOSTAZIONI.
std::string tableMissing(const std::string& side, const std::string& name, const std::string& table,
                         Front front);
std::string notADatabase(const std::string& side, const std::string& name, Front front);
std::string fileNotOpened(const std::string& side, const std::string& name, Front front);
std::string openedByServer(const std::string& side, const std::string& name, Front front);
std::string databaseShutDown(const std::string& side, const std::string& name, Front front);
// credentialsFile: the setting in use, or "" when it is not known.
std::string loginRefused(const std::string& side, const std::string& name,
                         const std::string& credentialsFile, Front front);
std::string serverNotAnswering(const std::string& side, const std::string& name,
                               const std::string& host, const std::string& port, Front front);
std::string hostUnknown(const std::string& side, const std::string& name, const std::string& host,
                        Front front);

// A name with letters outside ASCII that the locale's character set cannot carry.
std::string nameNotInLocale(const std::string& side, const std::string& name, Front front);

}  // namespace texts
