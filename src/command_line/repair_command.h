#pragma once

#include "command_line/arguments.h"
#include "renumbering/form/practice_databases.h"
#include "renumbering/records/undo_data.h"

namespace command_line {

// --repair-config / --repair-patients: says what carrying the conversion of `data`
// (or its undo) into the database put back would do; with --check only that,
// otherwise asks (or takes --yes) and carries it. The exit status.
int repairPair(renumbering::PracticeDatabases& databases, const Options& options,
               const renumbering::UndoData& data);

}  // namespace command_line
