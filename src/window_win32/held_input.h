#pragma once

#include <windows.h>

#include <array>
#include <deque>

namespace win32_window {

// The operator's input (clicks, keys, the wheel, a click asked for by a program)
// that comes while the window waits for a connect, kept and delivered in order once
// the handler that connects has ended, as a window that waits inside its handler
// would take it from its queue: a click on "Esegui" then runs after the opening, a
// key lands after it where the focus then is. The frame's own input (moving,
// resizing, the close box, Alt+F4), painting and timers go on meanwhile. Input that
// comes after the wait, while some is still kept, waits behind it.
class HeldInput {
public:
    // True for the messages that are kept.
    static bool isHeld(const MSG& message);

    // Keeps the message with the keyboard's state as it is now, which a key's
    // translation into a character reads.
    void keep(const MSG& message);
    bool empty() const { return held_.empty(); }
    // Delivers the oldest message kept, as the window's loop would have: through the
    // dialog manager of the window (Tab between the controls), else translated and
    // dispatched; a key goes to the control that has the focus by then.
    void deliverOne(HWND window);

private:
    struct Held {
        MSG message;
        std::array<BYTE, 256> keyboard;
    };
    std::deque<Held> held_;
};

}  // namespace win32_window
