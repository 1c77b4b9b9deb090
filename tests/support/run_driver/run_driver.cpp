// Runs one renumbering of a database pair in a process of its own, so that tests can
// kill it or make its client library fail at a chosen call and then look at both
// databases. It opens the two sides as the window does, answers Yes, and ends with
// exit code 0 after "Finito!", 1 when the run stops with an error. Configuration
// databases given after APPOINTMENTS are opened first, in order, each as one press of
// "Apri Database" with that name in the configuration box; the last press names
// CONFIG_DB, as an operator who first picked other files does. APPOINTMENTS given as
// "undo=REPORT" undoes that report's conversion instead, as --undo does;
// "repair-config=REPORT" and "repair-patients=REPORT" carry what the database put back
// lacks, as those options do, and end with 0 once it is carried.
//
// usage: run_driver CLIENT_LIBRARY PATIENTS_DB CONFIG_DB JOURNAL_FOLDER
//                   (APPOINTMENTS(0|1) | undo=REPORT | repair-(config|patients)=REPORT)
//                   [EARLIER_CONFIG_DB...]

#include <filesystem>
#include <iostream>
#include <optional>
#include <string>

#include "database/client_library.h"
#include "renumbering/form/practice_databases.h"
#include "renumbering/records/undo_data.h"
#include "renumbering/run/renumbering_run.h"
#include "renumbering/undo/pair_repair.h"
#include "support/firebird_tools.h"

namespace {

class Answers : public renumbering::RunInteraction {
public:
    explicit Answers(bool appointments) : appointments_(appointments) {}
    bool confirm(const std::string& question) override {
        std::cout << "question: " << question << "\n";
        return true;
    }
    bool updateAppointments() override { return appointments_; }
    void showProgress(const std::string& /*text*/) override {}
    void showEnd(const std::string& text) override { std::cout << "end: " << text << "\n"; }

private:
    bool appointments_;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 6) {
        std::cerr << "usage: run_driver CLIENT_LIBRARY PATIENTS_DB CONFIG_DB JOURNAL_FOLDER "
                     "APPOINTMENTS [EARLIER_CONFIG_DB...]\n";
        return 2;
    }
    try {
        const auto library = db::ClientLibrary::load(argv[1]);
        renumbering::PracticeDatabases databases(*library);
        databases.setCredentials(testing_support::testCredentials());
        const std::filesystem::path journal = argv[4];
        for (int earlier = 6; earlier < argc; ++earlier) {
            databases.open(argv[2], argv[earlier], journal.parent_path());
        }
        databases.open(argv[2], argv[3], journal.parent_path());

        const std::string mode = argv[5];
        Answers answers(mode == "1");
        for (const auto& [prefix, side] :
             {std::pair{std::string("repair-config="), renumbering::RepairedSide::Config},
              std::pair{std::string("repair-patients="), renumbering::RepairedSide::Patients}}) {
            if (mode.rfind(prefix, 0) == 0) {
                const renumbering::UndoData data =
                    renumbering::readUndoData(mode.substr(prefix.size()));
                std::cout << renumbering::repairText(
                    renumbering::repairPair(databases.runComponents(journal), data, side, true),
                    true);
                return 0;
            }
        }
        std::optional<renumbering::UndoData> undo;
        if (mode.rfind("undo=", 0) == 0) {
            undo = renumbering::readUndoData(mode.substr(5), renumbering::UndoRowsKept::KeptOnly);
        }
        renumbering::RenumberingRun run =
            undo ? renumbering::RenumberingRun(databases.runComponents(journal), answers, *undo)
                 : renumbering::RenumberingRun(databases.runComponents(journal), answers);
        run.execute();
        if (run.reportPath()) {
            std::cout << "report: " << run.reportPath()->string() << "\n";
        }
        if (run.unwatchedSeconds()) {
            std::cout << "unwatched seconds: " << *run.unwatchedSeconds() << "\n";
        }
        return 0;
    } catch (const std::exception& error) {
        std::cout << "error: " << error.what() << "\n";
        return 1;
    }
}
