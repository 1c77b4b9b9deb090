#include <windows.h>

#include <cstdlib>

#include "platform/process_end.h"

namespace platform {

// Not ExitProcess: that runs the libraries' detach code, which could wait for the
// thread that is inside the client library.
void endProcessNow(int status) {
    ::TerminateProcess(::GetCurrentProcess(), static_cast<UINT>(status));
    // Returns only when the system refused; the runtime's own quick end then.
    std::_Exit(status);
}

}  // namespace platform
