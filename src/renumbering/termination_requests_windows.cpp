// On Windows a program with a window gets no termination signals and, started
// without a console, no console control events either: Windows ends it through its
// window (WM_CLOSE, WM_ENDSESSION), which Qt turns into the same close that the
// POSIX signals are made to imitate. So nothing is installed here and no request is
// ever pending; a run stops between records only when the window asks it to.

#include <stdexcept>

#include "renumbering/termination_requests.h"

namespace renumbering::termination {

namespace {
bool installed = false;
}  // namespace

int install() {
    if (installed) {
        throw std::runtime_error("termination signals are already handled");
    }
    installed = true;
    return -1;
}

void uninstall() {
    installed = false;
}

bool pending() {
    return false;
}

void reclaim() {}

bool drainWakeUp() {
    return false;
}

}  // namespace renumbering::termination
