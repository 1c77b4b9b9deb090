#pragma once

#include <windows.h>

#include <optional>
#include <string>

// The system's message boxes and open-file dialog, modal, as the window shows them.
// Texts are bytes in the ANSI code page.
namespace win32_window {

// "Information", the information icon, Yes and No; Enter gives Yes, Esc and the close
// box No. True only for Yes.
bool confirmationBox(HWND owner, const std::string& text);
// The title, no icon, one OK button.
void messageBox(HWND owner, const std::string& title, const std::string& text);
// The title, the stop icon, one OK button.
void errorBox(HWND owner, const std::string& title, const std::string& text);

// The open-file dialog: the system's own title, every file listed, no read-only check
// box, resizable; the name of a file that does not exist is accepted. Nothing when
// it was cancelled or failed.
std::optional<std::string> openFileDialog(HWND owner, const std::string& initialDir,
                                          const std::string& proposedFileName);

// Answers every box and dialog that the thread shows as Esc would, from any thread:
// for a stop request, which no one is there to answer.
void dismissBoxesOf(DWORD threadId);

}  // namespace win32_window
