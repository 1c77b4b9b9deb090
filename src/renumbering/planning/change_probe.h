#pragma once

#include <string>

namespace db {
class DatabaseError;
}  // namespace db

namespace renumbering {

struct RunComponents;
struct RunPlan;

// Whether the server lets the run change the codes of an appointment table, found
// out before any change by making the plan's first change there (the rows of the
// first patient still to do that has rows in it) and undoing it in the same statement: a
// trigger that raises an exception, a CHECK or a foreign key refuses it as it would
// refuse the run. "" when the change passes, or when no row could tell (none to
// move, or each held by another workstation); else the message that refuses the run,
// with the server's own text. Nothing it does stays: not the row, not what the
// table's triggers write elsewhere. A lost connection and a failing disk pass to the
// caller. On a counted snapshot (the check's, which keeps no keys) each patient's
// change is tried on the first of its rows the server finds; the run, which holds
// every key, tries them all before its first change.
std::string refusedChangeProblem(const RunComponents& components, const RunPlan& plan,
                                 const std::string& table);

// Whether the server refused a change for a rule of the database itself (a trigger's
// exception, a constraint, a view that cannot be updated): pressing "Esegui" again
// cannot help while the rule stands. Not for a lost connection, a row held by another,
// a full disk or a missing right.
bool isRefusedByRule(const db::DatabaseError& error);

}  // namespace renumbering
