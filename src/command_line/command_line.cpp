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
#include "platform/local_encoding.h"
#include "platform/local_time.h"
#include "platform/stop_signals.h"
#include "platform/terminal.h"
#include "platform/user_folders.h"
#include "renumbering/form/practice_databases.h"
#include "renumbering/records/undo_data.h"
#include "renumbering/run/renumbering_run.h"
#include "renumbering/run/run_check.h"
#include "renumbering/settings/appointment_list_loader.h"
#include "texts/operator_texts.h"

namespace command_line {

namespace {

std::string programName(int argc, char** argv) {
    if (argc < 1 || argv[0] == nullptr) {
        return "Project1";
    }
    return std::filesystem::path(argv[0]).filename().string();
}

// The window's own steps: the setting, then "Apri Database". Returns the setting's
// backup folder.
std::string openDatabases(renumbering::PracticeDatabases& databases, const Options& options) {
    db::ProgramSetting setting = db::loadCredentialsSetting(
        platform::userConfigFolder(), executableFolder(), PROJECT1_CREDENTIALS_TEMPLATE);
    databases.setCredentials(setting.credentials);
    databases.opening = {
        texts::Front::CommandLine,
        platform::localText(db::credentialsFile(platform::userConfigFolder(), executableFolder()))};
    // Two databases are named on the line: the message says which one failed. A common
    // mistake's message names it already.
    const auto side = [](const std::string& which, const std::string& name, const auto& open) {
        try {
            open();
        } catch (const renumbering::OpeningError&) {
            throw;
        } catch (const std::exception& error) {
            throw std::runtime_error(texts::databaseSideError(which, name, error.what()));
        }
    };
    // Not the configuration database's fault when it cannot be used: looked at first.
    const std::filesystem::path listParent = renumbering::temporaryFolderParent();
    side(texts::kPatientsSide, options.patients, [&] { databases.openPatients(options.patients); });
    side(texts::kConfigSide, options.config,
         [&] { databases.openConfig(options.config, listParent); });
    return std::move(setting.backupFolder);
}

// Ends with the copies a run would take: in the setting's folder (or --backup's), else
// the gbak commands that take them by hand.
int check(renumbering::PracticeDatabases& databases, const Options& options,
          const renumbering::UndoData* undo, const std::string& settingBackup) {
    const renumbering::RunComponents components =
        databases.runComponents(platform::userDataFolder());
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
    const std::string& folder = options.backup.empty() ? settingBackup : options.backup;
    std::cout << texts::forCommandLine(renumbering::checkReportText(result))
              << (folder.empty()
                      ? texts::backupSuggestion(
                            gbakCommands(databases, platform::localTime(std::time(nullptr))),
                            gbakNeedsPassword(databases), !result.undoLine.empty())
                      : texts::backupAnnounced(folder) + "\n")
              << std::flush;
    return result.plan.refusals.empty() ? kSuccess : kFailure;
}

// Every run takes the setting's backup, unless --backup names another folder.
int run(renumbering::PracticeDatabases& databases, const Options& options,
        const renumbering::UndoData* undo, const std::string& name,
        const std::string& settingBackup) {
    BackingUpInteraction interaction(std::cerr, options.appointments, options.yes,
                                     platform::standardErrorIsTerminal(), databases,
                                     options.backup.empty() ? settingBackup : options.backup,
                                     options.backup.empty() ? texts::BackupFolderFrom::Setting
                                                            : texts::BackupFolderFrom::Option);
    interaction.setProgramName(name);
    const renumbering::RunComponents components =
        databases.runComponents(platform::userDataFolder());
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
    return texts::boxText(texts::forCommandLine(message), texts::LineEnds::Terminal);
}

std::filesystem::path executableFolder() {
    // Unknown, the credentials are looked for in the current folder.
    try {
        return platform::executableFolder();
    } catch (const std::system_error&) {
        return {};
    }
}

namespace {

// ranARun: set once a run (or an undo, or a repair) was started, whose status says
// what it did to the databases.
int runCommand(int argc, char** argv, bool& ranARun);

}  // namespace

int runCommandLine(int argc, char** argv) {
    bool ranARun = false;
    const int status = runCommand(argc, argv, ranARun);
    // What was to be printed and could not be (a full disk, /dev/full) is said, as the
    // system's own tools say it. Where nothing was changed it is a failure; a run's
    // status keeps saying what the run did to the databases.
    std::cout.flush();
    if (!std::cout) {
        std::cerr << programName(argc, argv) << ": " << texts::kOutputNotWritten << "\n"
                  << std::flush;
        return ranARun || status != kSuccess ? status : kFailure;
    }
    return status;
}

namespace {

int runCommand(int argc, char** argv, bool& ranARun) {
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
    if (platform::userDataFolder().empty()) {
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
        const std::string settingBackup = openDatabases(databases, options);
        ranARun = !options.check;
        if (undo && options.undo.empty()) {
            return repairPair(databases, options, *undo);
        }
        return options.check ? check(databases, options, undoData, settingBackup)
                             : run(databases, options, undoData, name, settingBackup);
    } catch (const renumbering::RunStopped& error) {
        std::cerr << name << ": " << errorText(error.what()) << "\n";
        return kStopped;
    } catch (const std::exception& error) {
        std::cerr << name << ": " << errorText(error.what()) << "\n";
        return kFailure;
    }
}

}  // namespace

}  // namespace command_line
