#pragma once

#include <exception>
#include <string>

// The running program as its boxes name it, and the report of an error that stops
// its start. Texts are bytes in the ANSI code page.
namespace win32_window {

// The executable's file name, without its folder.
std::string executableFileName();
// The application title, from the executable's file name.
std::string applicationTitle();

// The report's text for an error that escaped the creation of the main window. The
// C++ runtime keeps no record of where an exception was thrown, so the place given is
// the address of the error object.
std::string startupReportText(const std::exception& error);
// The start-up failure report box, "Application Error", modal.
void showStartupFailureReport(const std::exception& error);

}  // namespace win32_window
