#include "command_line/command_line.h"

#include <clocale>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "command_line/arguments.h"
#include "command_line/credentials_init.h"
#include "command_line/database_backup.h"
#include "command_line/repair_command.h"
#include "command_line/terminal_interaction.h"
#include "database/credentials.h"
#include "platform/executable_folder.h"
#include "platform/local_time.h"
#include "platform/stop_signals.h"
#include "platform/terminal.h"
#include "renumbering/practice_databases.h"
#include "renumbering/renumbering_run.h"
#include "renumbering/run_check.h"
#include "renumbering/undo_data.h"
#include "texts/operator_texts.h"

namespace command_line {

namespace {

std::string programName(int argc, char** argv) {
    if (argc < 1 || argv[0] == nullptr) {
        return "Project1";
    }
    return std::filesystem::path(argv[0]).filename().string();
}

// The window's own steps: the credentials setting, then "Apri Database".
void openDatabases(renumbering::PracticeDatabases& databases, const Options& options) {
    databases.setCredentials(db::loadCredentialsSetting(db::userConfigFolder(), executableFolder(),
                                                        PROJECT1_CREDENTIALS_TEMPLATE));
    // Two databases are named on the line: the message says which one failed.
    const auto side = [](const std::string& which, const std::string& name, const auto& open) {
        try {
            open();
        } catch (const std::exception& error) {
            throw std::runtime_error(texts::databaseSideError(which, name, error.what()));
        }
    };
    side(texts::kPatientsSide, options.patients, [&] { databases.openPatients(options.patients); });
    side(texts::kConfigSide, options.config,
         [&] { databases.openConfig(options.config, std::filesystem::temp_directory_path()); });
}

int check(renumbering::PracticeDatabases& databases, const Options& options,
          const renumbering::UndoData* undo) {
    const renumbering::RunComponents components = databases.runComponents(db::userDataFolder());
    const renumbering::RunCheck result =
        undo != nullptr ? renumbering::checkUndo(components, *undo)
                        : renumbering::checkRun(components, options.appointments);
    // Only reads were made; ending them with a rollback keeps it so.
    for (db::Transaction* transaction :
         {&databases.patientsTransaction, &databases.configTransaction}) {
        if (transaction->active()) {
            transaction->rollback();
        }
    }
    std::cout << renumbering::checkReportText(result)
              << texts::backupSuggestion(
                     gbakCommands(databases, platform::localTime(std::time(nullptr))))
              << std::flush;
    return result.plan.refusals.empty() ? kSuccess : kFailure;
}

int run(renumbering::PracticeDatabases& databases, const Options& options,
        const renumbering::UndoData* undo, const std::string& name) {
    BackingUpInteraction interaction(std::cerr, options.appointments, options.yes,
                                     platform::standardErrorIsTerminal(), databases,
                                     options.backup);
    interaction.setProgramName(name);
    const renumbering::RunComponents components = databases.runComponents(db::userDataFolder());
    renumbering::RenumberingRun run =
        undo != nullptr ? renumbering::RenumberingRun(components, interaction, *undo)
                        : renumbering::RenumberingRun(components, interaction);
    try {
        run.execute();
    } catch (...) {
        interaction.finishMeter();
        throw;
    }
    interaction.finishMeter();
    if (interaction.ended()) {
        std::cout << interaction.endText() << "\n";
        if (!interaction.lastProgress().empty()) {
            std::cout << interaction.lastProgress() << "\n";
        }
        for (const std::string& line : interaction.backupLines()) {
            std::cout << line << "\n";
        }
        if (run.reportPath()) {
            std::cout << texts::reportLine(run.reportPath()->string()) << "\n";
        }
        std::cout << std::flush;
        return kSuccess;
    }
    if (!interaction.confirmed()) {
        std::cerr << texts::kNotConfirmed << "\n";
        if (platform::StopSignals::requested()) {
            // A signal that interrupted the question leaves the embedded engine unable
            // to detach (it spins in its monitoring area). Nothing was changed and no
            // transaction holds anything to keep, so the process ends here, as a kill
            // would end it, instead of hanging.
            std::cerr << std::flush;
            std::cout << std::flush;
            std::_Exit(kFailure);
        }
        return kFailure;
    }
    std::cerr << texts::stoppedBySignal(interaction.lastProgress()) << "\n" << std::flush;
    // Said once: should closing the connections hang, the program ends all the same.
    platform::StopSignals::endWithin(renumbering::kStopGrace, "", kStopped);
    return kStopped;
}

// The report that --undo or a repair reads, or "".
const std::string& reportOption(const Options& options) {
    if (!options.undo.empty()) {
        return options.undo;
    }
    return options.repairConfig.empty() ? options.repairPatients : options.repairConfig;
}

// The undo file that --undo or a repair names, read; nothing without one.
std::optional<renumbering::UndoData> undoOption(const Options& options) {
    const std::string& report = reportOption(options);
    if (report.empty()) {
        return std::nullopt;
    }
    // An undo finds its moved rows again in the tables; a repair needs them all.
    return renumbering::readUndoData(report, options.undo.empty()
                                                 ? renumbering::UndoRowsKept::All
                                                 : renumbering::UndoRowsKept::KeptOnly);
}

}  // namespace

std::string errorText(const std::string& message) {
    return texts::boxText(message, texts::LineEnds::Terminal);
}

std::filesystem::path executableFolder() {
    // Unknown, the credentials are looked for in the current folder.
    try {
        return platform::executableFolder();
    } catch (const std::system_error&) {
        return {};
    }
}

int runCommandLine(int argc, char** argv) {
    // The client library converts file names with the locale's character set, as the
    // window's toolkit sets it up; without this, C would refuse "Città.fdb".
    std::setlocale(LC_ALL, "");
    const std::string name = programName(argc, argv);
    Options options;
    try {
        options = parseArguments(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const UsageError& error) {
        std::cerr << texts::usageErrorText(name, error.what());
        return kUsageError;
    }
    if (options.help) {
        std::cout << texts::usageText(name);
        return kSuccess;
    }
    if (options.version) {
        std::cout << "Project1 " << PROJECT1_VERSION << "\n";
        return kSuccess;
    }
    if (options.initCredentials) {
        return initCredentials(name);
    }
    // Nobody could answer the question, and a run is not to start unasked.
    if (!options.check && !options.yes && !platform::standardInputIsTerminal()) {
        std::cerr << texts::kNoTerminalToAsk << "\n";
        return kFailure;
    }
    if (db::userDataFolder().empty()) {
        std::cerr << texts::kNoUserDataFolder << "\n";
        return kFailure;
    }
    try {
        platform::StopSignals signals;
        // Until the question is answered Yes nothing is changed, and the wait may be
        // in a connection, a file or the answer: a signal ends the program at once.
        platform::StopSignals::endAtOnce(name + ": " + texts::kStoppedBeforeAnyChange + "\n",
                                         kFailure);
        // The undo's file is read first: one that cannot be used needs no database.
        const std::optional<renumbering::UndoData> undo = undoOption(options);
        const renumbering::UndoData* undoData = undo ? &*undo : nullptr;
        renumbering::PracticeDatabases databases;
        openDatabases(databases, options);
        if (undo && options.undo.empty()) {
            return repairPair(databases, options, *undo);
        }
        return options.check ? check(databases, options, undoData)
                             : run(databases, options, undoData, name);
    } catch (const renumbering::RunStopped& error) {
        std::cerr << name << ": " << errorText(error.what()) << "\n";
        return kStopped;
    } catch (const std::exception& error) {
        std::cerr << name << ": " << errorText(error.what()) << "\n";
        return kFailure;
    }
}

}  // namespace command_line
