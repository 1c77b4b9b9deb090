#include "renumbering/form/practice_form.h"

#include <utility>

#include "database/database_name.h"
#include "platform/stop_signals.h"
#include "renumbering/form/database_backup.h"
#include "renumbering/run/renumbering_run.h"
#include "renumbering/settings/appointment_list_loader.h"
#include "renumbering/vocabulary/run_interaction.h"
#include "texts/operator_texts.h"

namespace renumbering {

namespace {

// What the run asks of the window, through its view. With a backup folder in the
// setting, the run first takes a copy of both databases there, as --backup does.
class ViewRunInteraction : public RunInteraction {
public:
    ViewRunInteraction(PracticeFormView& view, const PracticeDatabases& databases,
                       std::string backupFolder)
        : view_(view), databases_(databases), backupFolder_(std::move(backupFolder)) {}

    // A stop request, before or while the box is shown, answers No.
    bool confirm(const std::string& question) override {
        if (view_.stopRequested()) {
            return false;
        }
        const std::string asked = backupFolder_.empty()
                                      ? question
                                      : question + "\n" + texts::backupAnnounced(backupFolder_);
        const bool yes = view_.confirm(asked) && !view_.stopRequested();
        if (yes) {
            // From here a run stops after the current record; if a call on a dead
            // connection keeps it from getting there, the program ends where it is.
            platform::StopSignals::endWithin(
                kStopGrace, std::string("Project1: ") + texts::kStoppedBeforeAnyChange + "\n", 1);
        }
        return yes;
    }
    void atWork() override {
        platform::StopSignals::endWithin(
            kStopGrace,
            "Project1: " +
                texts::stoppedWhileWaiting(front(), static_cast<int>(kStopGrace.count())) + "\n",
            3);
    }
    bool updateAppointments() override { return view_.updateAppointmentsChecked(); }
    void showProgress(const std::string& text) override { view_.setProgressText(text); }
    // Where the copies and the report are goes in the same box, once the run has
    // its report: the end is kept until then.
    void showEnd(const std::string& text) override {
        if (!view_.stopRequested()) {
            endText_ = text;
        }
    }
    bool stopRequested() override { return view_.stopRequested(); }
    std::vector<ReportNote> beforeFirstChange() override {
        if (backupFolder_.empty()) {
            return {};
        }
        taken_ = takeBackups(databases_, backupFolder_, texts::BackupFolderFrom::Setting);
        if (view_.stopRequested()) {
            throw RunRefused(texts::kStoppedBeforeAnyChange);
        }
        return backupNotes(taken_);
    }

    // The end kept back ("Finito!" first), with the copies and the report named after
    // it, so that the operator learns where they are without the command line.
    void showKeptEnd(const std::optional<std::filesystem::path>& report) {
        if (endText_.empty()) {
            return;
        }
        std::string text = endText_;
        if (!taken_.empty() || report) {
            text += "\r\n";
        }
        for (const TakenBackup& backup : taken_) {
            text += "\r\n" + texts::backupLine(backup.side, backup.file);
        }
        if (report) {
            text += "\r\n" + texts::reportLine(report->string());
        }
        view_.showMessage(text);
    }

private:
    PracticeFormView& view_;
    const PracticeDatabases& databases_;
    std::string backupFolder_;
    std::vector<TakenBackup> taken_;
    std::string endText_;
};

// Once the run is over, the window answers a stop request by closing, as before it.
class NoteStopsAfterTheRun {
public:
    NoteStopsAfterTheRun() = default;
    ~NoteStopsAfterTheRun() { platform::StopSignals::noteOnly(); }
    NoteStopsAfterTheRun(const NoteStopsAfterTheRun&) = delete;
    NoteStopsAfterTheRun& operator=(const NoteStopsAfterTheRun&) = delete;
};

// Marks the form busy for one entry.
class BusyMark {
public:
    explicit BusyMark(bool& busy) : busy_(busy) { busy_ = true; }
    ~BusyMark() { busy_ = false; }
    BusyMark(const BusyMark&) = delete;
    BusyMark& operator=(const BusyMark&) = delete;

private:
    bool& busy_;
};

}  // namespace

PracticeForm::PracticeForm(PracticeFormView& view, std::filesystem::path journalFolder,
                           const CredentialsReader& readCredentials)
    : view_(view), journalFolder_(std::move(journalFolder)) {
    db::ProgramSetting setting = readCredentials();
    databases_.setCredentials(setting.credentials);
    backupFolder_ = std::move(setting.backupFolder);
    wire();
}

PracticeForm::~PracticeForm() {
    for (db::Connection* connection :
         {&databases_.patientsConnection, &databases_.configConnection}) {
        connection->afterConnect = nullptr;
        connection->afterDisconnect = nullptr;
        connection->attachRunner = nullptr;
    }
}

void PracticeForm::wire() {
    databases_.patientRegister.afterPost = [this](db::DataSet& sender) { afterPost(sender); };
    for (db::Connection* connection :
         {&databases_.patientsConnection, &databases_.configConnection}) {
        connection->afterConnect = [this](db::Connection& sender) { afterConnect(sender); };
        connection->afterDisconnect = [this](db::Connection& sender) { afterDisconnect(sender); };
    }
}

void PracticeForm::guarded(const std::function<void()>& entry) {
    if (busy_) {
        return;
    }
    const BusyMark mark(busy_);
    try {
        entry();
    } catch (const SilentAbort&) {
    } catch (const std::exception& error) {
        view_.showError(texts::boxText(error.what()));
    }
}

std::string& PracticeForm::pathField(DatabaseSide side) {
    return side == DatabaseSide::Patients ? patientsDbPath_ : configDbPath_;
}

const std::string& PracticeForm::path(DatabaseSide side) const {
    return side == DatabaseSide::Patients ? patientsDbPath_ : configDbPath_;
}

void PracticeForm::create() {
    guarded([this] {
        patientsDbPath_ = view_.pathText(DatabaseSide::Patients);
        configDbPath_ = view_.pathText(DatabaseSide::Config);
        databases_.setDatabaseNames(patientsDbPath_, configDbPath_);
        databases_.agendaTables.clear();
    });
}

void PracticeForm::chooseFile(DatabaseSide side) {
    guarded([this, side] {
        databases_.close();
        std::string& field = pathField(side);
        openDialog_.initialDir = db::folderOf(field);
        const std::optional<std::string> chosen =
            view_.chooseFile(openDialog_.initialDir, openDialog_.fileName);
        if (!chosen) {
            return;
        }
        openDialog_.fileName = *chosen;
        const bool patients = side == DatabaseSide::Patients;
        (patients ? databases_.patientRegister : databases_.settings).close();
        field = *chosen;
        view_.setPathText(side, field);
        (patients ? databases_.patientsConnection : databases_.configConnection)
            .setDatabaseName(field);
    });
}

void PracticeForm::openDatabases() {
    guarded([this] {
        databases_.open(view_.pathText(DatabaseSide::Patients),
                        view_.pathText(DatabaseSide::Config), temporaryFolderParent());
    });
}

bool PracticeForm::execute() {
    bool stopped = false;
    guarded([this, &stopped] {
        const NoteStopsAfterTheRun afterTheRun;
        ViewRunInteraction interaction(view_, databases_, backupFolder_);
        RenumberingRun run(databases_.runComponents(journalFolder_), interaction);
        run.execute();
        interaction.showKeptEnd(run.reportPath());
        // Stopped after a complete record, or answered No because of the request.
        stopped = view_.stopRequested();
    });
    return stopped;
}

void PracticeForm::closeQuery(bool& /*canClose*/) {
    // Closing always goes ahead. The appointment list is not released here but with
    // the form, so a close that is called off leaves it usable.
}

void PracticeForm::afterConnect(db::Connection& /*sender*/) {
    view_.showPanel(true);
}

void PracticeForm::afterDisconnect(db::Connection& /*sender*/) {
    view_.showPanel(false);
}

void PracticeForm::afterPost(db::DataSet& /*sender*/) {
    databases_.patientsTransaction.commitRetaining();
}

}  // namespace renumbering
