#include "window_win32/run_window.h"

#include <windows.h>

#include <commctrl.h>

#include <exception>
#include <memory>

#include "platform/executable_folder.h"
#include "window_win32/main_window.h"
#include "window_win32/program_identity.h"
#include "window_win32/stop_request.h"

namespace win32_window {

namespace {

// The program is a console program, so that its command line reads and writes the
// console it was started from as any console program does: cmd.exe waits for it, and
// the confirmation question reads the keyboard alone (a GUI program attached to its
// parent's console would share it with cmd.exe, which goes on reading). The window
// keeps a console that it shares with the program that started it, where Ctrl+C ends
// it as closing it does; a console of its own, opened because it was started from
// the desktop, is hidden and let go.
void releaseOwnConsole() {
    DWORD processes[2] = {};
    HWND console = GetConsoleWindow();
    if (console != nullptr && GetConsoleProcessList(processes, 2) == 1) {
        ShowWindow(console, SW_HIDE);
        FreeConsole();
    }
}

}  // namespace

int runWindow() {
    releaseOwnConsole();
    const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);
    takeConsoleStops();
    std::unique_ptr<MainWindow> window;
    try {
        window =
            std::make_unique<MainWindow>(GetModuleHandleA(nullptr), platform::executableFolder());
    } catch (const std::exception& error) {
        showStartupFailureReport(error);
        programEnded();
        return 1;
    }
    const int exitCode = window->run(SW_SHOWDEFAULT);
    // Open connections close on the way, their notifications finding no panel.
    window.reset();
    programEnded();
    return exitCode;
}

}  // namespace win32_window
