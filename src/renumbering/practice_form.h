#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "renumbering/practice_databases.h"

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

}  // namespace renumbering
