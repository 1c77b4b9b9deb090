#pragma once

#include <exception>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "database/credentials.h"
#include "renumbering/form/practice_databases.h"

namespace renumbering {

// Which of the form's two database paths a control belongs to: the buttons' Tag.
enum class DatabaseSide { Patients = 1, Config = 2 };

// What the program's window shows and asks. The Qt window and the Win32 window each
// implement it and only draw; the form's behaviour is PracticeForm's. Texts are bytes
// in the local 8-bit encoding, as the data-access layer and the run give them.
class PracticeFormView {
public:
    virtual ~PracticeFormView() = default;
    // The edit that holds one side's database path.
    virtual std::string pathText(DatabaseSide side) = 0;
    virtual void setPathText(DatabaseSide side, const std::string& path) = 0;
    // The action panel with "Esegui", enabled and visible together.
    virtual void showPanel(bool shown) = 0;
    // The progress label, drawn at once: the run does not return to the event loop.
    virtual void setProgressText(const std::string& text) = 0;
    // "Aggiorna Appuntamenti", read afresh each time.
    virtual bool updateAppointmentsChecked() = 0;
    // The confirmation box; true only when the operator chose Yes.
    virtual bool confirm(const std::string& question) = 0;
    // A plain message with one OK button and no icon, titled with the application's
    // title.
    virtual void showMessage(const std::string& text) = 0;
    // The error box, titled with the application's title; the text is shown as given.
    virtual void showError(const std::string& text) = 0;
    // The open-file dialog; nothing when it was cancelled or failed.
    virtual std::optional<std::string> chooseFile(const std::string& initialDir,
                                                  const std::string& proposedFileName) = 0;
    // Asked after each complete record of a run and before each box: a termination
    // signal, for example.
    virtual bool stopRequested() { return false; }
};

// The platform's silent abort: an error that ends a handler without any message.
class SilentAbort : public std::exception {
public:
    const char* what() const noexcept override { return "Operation aborted"; }
};

// The open-file dialog's own settings. The file last chosen, with either button, is
// proposed again at the next showing; the initial folder is set before each.
struct OpenDialogState {
    std::string initialDir;
    std::string fileName;
};

// What the window does, for every window: the handlers of its controls and the
// notifications of its components, over the databases it owns. Each entry catches
// its own errors where the operator acted and shows them in the error box (a silent
// abort shows nothing); the window goes on in the state reached. An entry that comes
// while another runs is ignored: the windows hold the operator's input while their
// event loop turns during a connect, and this is the last guard behind them.
class PracticeForm {
public:
    using CredentialsReader = std::function<db::ProgramSetting()>;

    // The view must outlive the form. Runs keep their journal and reports in
    // journalFolder. The setting (credentials, backup folder) is read once the client
    // library is loaded, so that a missing library is the error reported. Throws the
    // library's loading error and the reader's.
    PracticeForm(PracticeFormView& view, std::filesystem::path journalFolder,
                 const CredentialsReader& readCredentials);
    // The notifications are let go first: the connections still open close after
    // the view may have gone, and tell it nothing.
    ~PracticeForm();
    PracticeForm(const PracticeForm&) = delete;
    PracticeForm& operator=(const PracticeForm&) = delete;
    PracticeForm(PracticeForm&&) = delete;
    PracticeForm& operator=(PracticeForm&&) = delete;

    // The window created: the edits' paths become the path fields and the
    // connections' names; the appointment list starts empty.
    void create();
    // A choose button: both connections closed, the dialog shown in the folder of
    // that side's path field; on confirmation that side's data set closed and its
    // path field, edit and connection's name set to the chosen file.
    void chooseFile(DatabaseSide side);
    // "Apri Database": both sides closed and reopened from the edits' texts, the
    // appointment list loaded.
    void openDatabases();
    // "Esegui": the run. True when it ended because the view asked to stop, so that
    // the window closes as the request meant.
    bool execute();
    // Closing always goes ahead; the appointment list stays, so that a close that is
    // called off leaves the window usable.
    void closeQuery(bool& canClose);

    // The components' notifications, wired by the form.
    void afterConnect(db::Connection& sender);
    void afterDisconnect(db::Connection& sender);
    void afterPost(db::DataSet& sender);

    // True while an entry runs.
    bool busy() const { return busy_; }

    PracticeDatabases& databases() { return databases_; }
    const PracticeDatabases& databases() const { return databases_; }
    // The path last chosen for a side, or the initial one.
    const std::string& path(DatabaseSide side) const;
    const OpenDialogState& openDialog() const { return openDialog_; }

private:
    // Runs one entry where the operator acted: its error is shown and goes no further.
    void guarded(const std::function<void()>& entry);
    std::string& pathField(DatabaseSide side);
    void wire();

    PracticeFormView& view_;
    std::filesystem::path journalFolder_;
    // Where every run first copies both databases, from the setting; "" for none.
    std::string backupFolder_;
    PracticeDatabases databases_;
    std::string patientsDbPath_;
    std::string configDbPath_;
    OpenDialogState openDialog_;
    bool busy_ = false;
};

}  // namespace renumbering
