#pragma once

#include <windows.h>

// The console's stop requests for the window: Ctrl+C, Ctrl+Break, the console
// closed, the session ending. Each ends the program as closing the window does: the
// boxes of the window's thread are answered as Esc would, a run stops after the
// current record, and the window is asked to close.
namespace win32_window {

// Takes the console's events from now on, for the window's thread (the calling one).
// Once in a program.
void takeConsoleStops();
// The window that a request closes; nullptr while there is none.
void setStopWindow(HWND window);
// True once a request came.
bool stopRequested();
// Called last: a console that is being closed waits for the program's end, up to the
// few seconds the system gives it.
void programEnded();

}  // namespace win32_window
