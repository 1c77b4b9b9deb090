#pragma once

#include <string>

#include "renumbering/planning/run_plan.h"
#include "renumbering/records/undo_data.h"

namespace renumbering {

// Works out the undo of the conversion that `data` describes, as a run like any
// other: every patient's old code is its new code, and the appointment rows that hold
// a patient's conversion code now (moved by the conversion or booked since) are
// carried back, but for those that held that code before the conversion. An
// interrupted undo of the same conversion is completed from the databases. Refused,
// before any change, for a pair the conversion was not finished on, or that has had
// another conversion since, or a patient holding neither of its two codes. Reads only.
RunPlan planUndo(const RunComponents& components, const UndoData& data, RunState& state,
                 const Preparation& prepare = {});

// The refusals that the finished conversions of the pair decide alone (the undo is of
// another pair, done already, or under a later conversion), before the question is
// asked: throws the RunRefused. Reads only.
void refuseUndoOfThePair(const RunComponents& components, const UndoData& data);

// The undo's confirmation question: which conversion it undoes, where and when that
// began.
std::string undoQuestion(const UndoData& data);

}  // namespace renumbering
