#include "window_win32/stop_request.h"

#include <atomic>

#include "window_win32/boxes.h"

namespace win32_window {

namespace {

std::atomic<bool> requested{false};
std::atomic<HWND> stopWindow{nullptr};
std::atomic<DWORD> windowThread{0};
HANDLE ended = nullptr;

// On the console's own thread. The system ends the process when this returns from a
// close, log-off or shut-down event, so it waits for the window to finish first.
BOOL WINAPI onConsoleEvent(DWORD event) {
    requested.store(true);
    dismissBoxesOf(windowThread.load());
    if (const HWND window = stopWindow.load(); window != nullptr) {
        PostMessageA(window, WM_CLOSE, 0, 0);
    }
    if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) {
        WaitForSingleObject(ended, 4000);
    }
    return TRUE;
}

}  // namespace

void takeConsoleStops() {
    windowThread.store(GetCurrentThreadId());
    ended = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

void setStopWindow(HWND window) {
    stopWindow.store(window);
}

bool stopRequested() {
    return requested.load();
}

void programEnded() {
    if (ended != nullptr) {
        SetEvent(ended);
    }
}

}  // namespace win32_window
