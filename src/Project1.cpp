// Start-up and end of the program: with arguments, the command line; without, the
// application object, the main window, and the start-up failure report when the
// window cannot be created.

#include <exception>
#include <memory>

#include "command_line/command_line.h"
#include "platform/standard_streams.h"
#include "platform/stop_signals.h"
#include "window/Unit1.h"
#include "window/application.h"
#include "window/close_on_termination.h"
#include "window/startup_report.h"
#include "window/termination_signals.h"
#include "window/window_dialogs.h"

int main(int argc, char* argv[]) {
    // Before any library opens a file or starts a thread: the toolkit's and the client
    // library's threads never take the stop signals.
    platform::ensureStandardStreams();
    platform::ignoreBrokenPipes();
    platform::blockStopSignals();
    // Arguments ask for the command line, which needs no display.
    if (argc > 1) {
        return command_line::runCommandLine(argc, argv);
    }
    // The window hands Qt no argument.
    char programName[] = "Project1";
    int qtArgc = 1;
    char* qtArgv[] = {argc > 0 ? argv[0] : programName, nullptr};

    QtWindowDialogs dialogs;
    Application application(qtArgc, qtArgv, dialogs);
    // Outlives the window, so that a signal during its teardown changes nothing.
    std::unique_ptr<TerminationSignals> termination;
    std::unique_ptr<TForm1> form;
    try {
        termination = std::make_unique<TerminationSignals>();
        form = std::make_unique<TForm1>(dialogs);
    } catch (const std::exception& error) {
        // A signal closes the report box as it closes any box; the program then ends
        // with the report's status.
        if (termination) {
            closeBoxesOnTermination(*termination);
        }
        showStartupFailureReport(error);
        return 1;
    }
    // SIGTERM, SIGINT, SIGHUP and SIGQUIT end the program as closing the window does; during a run,
    // after the current record.
    closeOnTermination(*termination, *form);
    form->show();
    const int exitCode = Application::exec();
    // Open connections close on the way, their notifications finding no panel.
    form.reset();
    return exitCode;
}
