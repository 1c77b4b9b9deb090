#pragma once

#include <ctime>
#include <ostream>
#include <string>
#include <vector>

#include "command_line/terminal_interaction.h"
#include "renumbering/form/practice_databases.h"
#include "texts/operator_texts.h"

namespace command_line {

// The gbak commands that copy both databases beside themselves, joined by "&&":
// "gbak -b -se host:service_mgr ..." for a database on a server, "gbak -b ..." for a
// local file; the user name, never the password; an argument with a blank or a
// character a shell reads in quotes that nothing inside can end (single quotes on
// POSIX, double quotes with the C runtime's rule for backslashes on Windows).
std::string gbakCommands(const renumbering::PracticeDatabases& databases, const std::tm& moment);
// Whether either command goes to a server, where gbak needs the password too.
bool gbakNeedsPassword(const renumbering::PracticeDatabases& databases);

// A run on a terminal that first takes a copy of both databases into a folder
// through the services manager, once nothing refuses the run: a failed copy refuses
// it before any change. An empty folder takes none.
class BackingUpInteraction : public TerminalInteraction {
public:
    BackingUpInteraction(std::ostream& err, bool appointments, bool answeredYes, bool terminal,
                         const renumbering::PracticeDatabases& databases, std::string folder,
                         texts::BackupFolderFrom from)
        : TerminalInteraction(err, appointments, answeredYes, terminal),
          databases_(databases),
          folder_(std::move(folder)),
          from_(from) {}

    // Throws renumbering::RunRefused naming the database and the server's message.
    std::vector<renumbering::ReportNote> beforeFirstChange() override;

    // The lines that name the copies taken, for the end of the run.
    const std::vector<std::string>& backupLines() const { return lines_; }

private:
    const renumbering::PracticeDatabases& databases_;
    std::string folder_;
    texts::BackupFolderFrom from_;
    std::vector<std::string> lines_;
};

}  // namespace command_line
