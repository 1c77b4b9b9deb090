#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace command_line {

// What the command line asks for.
struct Options {
    std::string patients;
    std::string config;
    // The report (or its undo file) of the conversion to undo; empty for a conversion.
    std::string undo;
    // The report of the conversion whose run the configuration database, or the
    // patients database, lacks (put back from a backup or a copy); empty otherwise.
    std::string repairConfig;
    std::string repairPatients;
    bool appointments = true;  // "Aggiorna Appuntamenti"
    bool check = false;
    bool yes = false;
    bool help = false;
    bool version = false;
    bool initCredentials = false;
    // --backup: the folder that takes a copy of both databases before the first change.
    std::string backup;
};

// A command line that cannot be understood; the message says why.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The arguments after the program's name. "--name value" and "--name=value" are
// both taken; each option at most once. --help, --version and --init-credentials
// need nothing else.
// Throws UsageError.
Options parseArguments(const std::vector<std::string>& arguments);

}  // namespace command_line
