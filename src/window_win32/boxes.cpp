/*
 * Shows the system's message boxes and open-file dialog for the window, and can answer them from
 * another thread. The three box functions go through showBox, which installs a hook on the calling
 * thread just before MessageBoxA; the hook centres the box on its activation and then removes
 * itself. Two thread-local variables carry the hook and the Esc rule from showBox to the hook
 * procedure, which has no parameter for them.
 */
#include "window_win32/boxes.h"

#include <commctrl.h>
#include <commdlg.h>

#include <vector>

#include "texts/operator_texts.h"

namespace win32_window {

namespace {

// The box's answer to Esc and to its close box: No, as the original platform's
// confirmation box has it (the system's Yes/No box would ignore both).
LRESULT CALLBACK escapeAnswersNo(HWND box, UINT message, WPARAM wParam, LPARAM lParam,
                                 UINT_PTR /*id*/, DWORD_PTR /*data*/) {
    // The dialog keys turn Esc into an IDCANCEL command. A Yes/No box has no such button, so the
    // command is passed on as a click on No.
    if (message == WM_COMMAND && LOWORD(wParam) == IDCANCEL) {
        return DefSubclassProc(box, WM_COMMAND, MAKEWPARAM(IDNO, BN_CLICKED), lParam);
    }
    return DefSubclassProc(box, message, wParam, lParam);
}

// The box that is about to be shown on this thread, when it is activated.
thread_local HHOOK activationHook = nullptr;
thread_local bool escapeIsNo = false;

// Works once for each box: the first activation places the box and takes the hook away, so later
// activations do not move a box that the operator has dragged.
LRESULT CALLBACK onBoxActivation(int code, WPARAM wParam, LPARAM lParam) {
    // Kept in a local because activationHook is cleared below, before CallNextHookEx.
    const HHOOK hook = activationHook;
    if (code == HCBT_ACTIVATE) {
        auto* box = reinterpret_cast<HWND>(wParam);  // NOLINT(performance-no-int-to-ptr)
        // Centred on the screen's work area, not on its owner.
        RECT area{};
        RECT frame{};
        SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
        GetWindowRect(box, &frame);
        const int width = frame.right - frame.left;
        const int height = frame.bottom - frame.top;
        // For a work area of 1920 by 1040 at the origin and a box of 300 by 150, the corner goes
        // to (810, 445).
        SetWindowPos(box, nullptr, area.left + (area.right - area.left - width) / 2,
                     area.top + (area.bottom - area.top - height) / 2, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        if (escapeIsNo) {
            SetWindowSubclass(box, escapeAnswersNo, 1, 0);
        }
        UnhookWindowsHookEx(hook);
        activationHook = nullptr;
    }
    return CallNextHookEx(hook, code, wParam, lParam);
}

int showBox(HWND owner, const std::string& title, const std::string& text, UINT style,
            bool escapeAnswersNoToo) {
    escapeIsNo = escapeAnswersNoToo;
    activationHook = SetWindowsHookExA(WH_CBT, onBoxActivation, nullptr, GetCurrentThreadId());
    const int answer = MessageBoxA(owner, text.c_str(), title.c_str(), style | MB_SETFOREGROUND);
    // Still set when no activation came, for instance because the box could not be created. Left
    // in place, the hook would act on the next window activated on this thread.
    if (activationHook != nullptr) {
        UnhookWindowsHookEx(activationHook);
        activationHook = nullptr;
    }
    return answer;
}

BOOL CALLBACK collectDialog(HWND window, LPARAM found) {
    char className[16] = "";
    GetClassNameA(window, className, sizeof className);
    if (std::string(className) == "#32770") {
        // NOLINTNEXTLINE(performance-no-int-to-ptr)
        reinterpret_cast<std::vector<HWND>*>(found)->push_back(window);
    }
    return TRUE;
}

}  // namespace

bool confirmationBox(HWND owner, const std::string& text) {
    return showBox(owner, texts::kConfirmationTitle, text,
                   MB_YESNO | MB_ICONINFORMATION | MB_DEFBUTTON1, true) == IDYES;
}

void messageBox(HWND owner, const std::string& title, const std::string& text) {
    showBox(owner, title, text, MB_OK, false);
}

void errorBox(HWND owner, const std::string& title, const std::string& text) {
    showBox(owner, title, text, MB_OK | MB_ICONERROR, false);
}

std::optional<std::string> openFileDialog(HWND owner, const std::string& initialDir,
                                          const std::string& proposedFileName) {
    // Room for a long path; a proposed name longer than that is not proposed.
    std::vector<char> file(32768, '\0');
    // Strictly smaller, so at least one zero byte stays behind the name as its terminator: 32767
    // bytes fit, 32768 do not.
    if (proposedFileName.size() < file.size()) {
        proposedFileName.copy(file.data(), proposedFileName.size());
    }
    OPENFILENAMEA dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = owner;
    dialog.lpstrFile = file.data();
    dialog.nMaxFile = static_cast<DWORD>(file.size());
    dialog.lpstrInitialDir = initialDir.empty() ? nullptr : initialDir.c_str();
    dialog.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_ENABLESIZING;
    if (GetOpenFileNameA(&dialog) == FALSE) {
        return std::nullopt;
    }
    return std::string(file.data());
}

// The windows are collected first and answered afterwards. The commands are posted, not sent, so
// the caller does not wait for the boxes to close.
void dismissBoxesOf(DWORD threadId) {
    std::vector<HWND> dialogs;
    EnumThreadWindows(threadId, collectDialog, reinterpret_cast<LPARAM>(&dialogs));
    for (HWND dialog : dialogs) {
        PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    }
}

}  // namespace win32_window
