/*
 * Runs the same repair twice over one set of components, data and side: the first pass only works
 * out the result for printing, the second carries it out. Between the two, a check ends with
 * success, and a question not answered Yes ends with failure before the second pass.
 */
#include "command_line/repair_command.h"

#include <iostream>

#include "command_line/command_line.h"
#include "command_line/terminal_interaction.h"
#include "database/credentials.h"
#include "platform/terminal.h"
#include "platform/user_folders.h"
#include "renumbering/undo/pair_repair.h"
#include "texts/pair_texts.h"

namespace command_line {

int repairPair(renumbering::PracticeDatabases& databases, const Options& options,
               const renumbering::UndoData& data) {
    // A non-empty repairConfig alone decides; the option for the patients' side is not looked at
    // here.
    const renumbering::RepairedSide side = options.repairConfig.empty()
                                               ? renumbering::RepairedSide::Patients
                                               : renumbering::RepairedSide::Config;
    const renumbering::RunComponents components =
        databases.runComponents(platform::userDataFolder());
    // What it would do, worked out without writing; the same again once answered.
    const renumbering::PairRepair planned = renumbering::repairPair(components, data, side, false);
    std::cout << renumbering::repairText(planned, false) << std::flush;
    if (options.check) {
        return kSuccess;
    }
    TerminalInteraction interaction(std::cerr, true, options.yes,
                                    platform::standardErrorIsTerminal());
    if (!interaction.confirm(texts::repairQuestion(planned.lacked, planned.database))) {
        std::cerr << texts::kRepairNotConfirmed << "\n";
        return kFailure;
    }
    // Worked out afresh rather than replayed from the plan, so the closing text reports this pass.
    const renumbering::PairRepair done = renumbering::repairPair(components, data, side, true);
    std::cout << renumbering::repairText(done, true) << std::flush;
    return kSuccess;
}

}  // namespace command_line
