// Start-up of a build without Qt (the core-only build, as for Windows): the command
// line alone.

#include "command_line/command_line.h"

int main(int argc, char* argv[]) {
    return command_line::runCommandLine(argc, argv);
}
