#pragma once

#include <string>

namespace command_line {

// --init-credentials: writes the user's own credentials setting, owner-only, from a
// user name and a password typed on the terminal (the password not shown), so that
// nobody needs root to copy the delivered one, and the password goes into no shell
// history, and, when one is given, the folder where every run first copies both
// databases. Never overwrites a setting that is there. Returns the exit status.
int initCredentials(const std::string& programName);

}  // namespace command_line
