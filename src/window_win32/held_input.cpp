/*
 * Picks out the input messages to set aside, queues each with a snapshot of the key states, and
 * replays them oldest first, one per call.
 */
#include "window_win32/held_input.h"

namespace win32_window {

namespace {

bool isKey(UINT message) {
    return message == WM_KEYDOWN || message == WM_KEYUP || message == WM_CHAR ||
           message == WM_DEADCHAR;
}

}  // namespace

bool HeldInput::isHeld(const MSG& message) {
    // The system keys (Alt+F4, the window menu) and the frame's mouse messages are
    // the window manager's, not the form's.
    return isKey(message.message) ||
           (message.message >= WM_MOUSEFIRST && message.message <= WM_MOUSELAST) ||
           message.message == BM_CLICK;
}

void HeldInput::keep(const MSG& message) {
    Held held{message, {}};
    GetKeyboardState(held.keyboard.data());
    held_.push_back(held);
}

void HeldInput::deliverOne(HWND window) {
    if (held_.empty()) {
        return;
    }
    Held next = held_.front();
    // Off the queue before dispatch: the handler it starts may wait again and append to held_.
    held_.pop_front();
    MSG& message = next.message;
    // A control destroyed since then loses its message; the call still uses it up.
    if (IsWindow(message.hwnd) == FALSE) {
        return;
    }
    // With the focus nowhere or outside this window, the key keeps its first target.
    if (isKey(message.message)) {
        HWND focus = GetFocus();
        if (focus != nullptr && (focus == window || IsChild(window, focus) != FALSE)) {
            message.hwnd = focus;
        }
    }
    // Must precede the dialog manager and the translation: a kept Shift+Tab still goes backwards
    // though Shift is up by now.
    SetKeyboardState(next.keyboard.data());
    if (IsWindow(window) != FALSE && IsDialogMessageA(window, &message) != FALSE) {
        return;
    }
    TranslateMessage(&message);
    DispatchMessageA(&message);
}

}  // namespace win32_window
