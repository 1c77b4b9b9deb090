#pragma once

#include <windows.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "renumbering/form/practice_form.h"
#include "window_win32/held_input.h"

namespace win32_window {

// The controls' identifiers, in creation order. None is IDOK or IDCANCEL, which the
// dialog manager sends for Enter and Esc: the window has no default button.
enum ControlId : int {
    kLabel1 = 101,
    kSpeedButton1,
    kSpeedButton2,
    kLabel2,
    kSpeedButton3,
    kEdit1,
    kEdit4,
    kPanel1,
    kLabel3,
    kButton2,
    kCheckBox1,
};

// The program's one window in the Windows build, drawn with the Win32 API: the
// controls, texts, places and sizes of the Qt window's form (Unit1.ui) in pixels of
// the client area. It only draws and asks; what each control does is PracticeForm's.
class MainWindow : public renumbering::PracticeFormView {
public:
    // Creates the window, hidden, and the form over it; the form's errors (the client
    // library missing, the credentials refused) pass on, and nothing is left.
    MainWindow(HINSTANCE instance, const std::filesystem::path& applicationFolder);
    ~MainWindow() override;
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;
    MainWindow(MainWindow&&) = delete;
    MainWindow& operator=(MainWindow&&) = delete;

    HWND handle() const { return window_; }
    // Shows the window and dispatches its events until it is closed; the exit code.
    int run(int showCommand);

    // What the form asks of its view.
    std::string pathText(renumbering::DatabaseSide side) override;
    void setPathText(renumbering::DatabaseSide side, const std::string& path) override;
    void showPanel(bool shown) override;
    void setProgressText(const std::string& text) override;
    bool updateAppointmentsChecked() override;
    bool confirm(const std::string& question) override;
    void showMessage(const std::string& text) override;
    void showError(const std::string& text) override;
    std::optional<std::string> chooseFile(const std::string& initialDir,
                                          const std::string& proposedFileName) override;
    bool stopRequested() override;

private:
    static LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam,
                                            LPARAM lParam);
    LRESULT onMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void onCommand(int id);
    void onClose();
    void createControls();
    void followClientSize(int width, int height);
    HWND control(ControlId id) const;
    // The attach call of a connect, on a thread of its own while the window's events
    // go on: a server that never answers leaves the window movable and closable. The
    // operator's input waits until the handler that connects has ended.
    void attachWhileTheWindowRuns(const std::function<void()>& attach);
    // The message is input for this window or one of its controls.
    bool isInputForThisWindow(const MSG& message) const;

    HINSTANCE instance_;
    HWND window_ = nullptr;
    HFONT font_ = nullptr;
    HFONT boldFont_ = nullptr;
    HICON icon_ = nullptr;
    HWND tooltip_ = nullptr;
    HWND focus_ = nullptr;
    bool running_ = false;
    bool attaching_ = false;
    // A close asked for while an entry runs waits for its end.
    bool closePending_ = false;
    HeldInput heldInput_;
    std::unique_ptr<renumbering::PracticeForm> form_;
};

}  // namespace win32_window
