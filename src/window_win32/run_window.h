#pragma once

// The program with its window, in the Windows build: what Project1.exe does without
// arguments.
namespace win32_window {

// Shows the window until it is closed: 0. When the window cannot be created (no
// client library, say), the start-up failure report instead: 1.
int runWindow();

}  // namespace win32_window
