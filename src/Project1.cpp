// Start-up and end of the program: the application object, the main window, and the
// start-up failure report when the window cannot be created.

#include <exception>
#include <memory>

#include "window/Unit1.h"
#include "window/application.h"
#include "window/startup_report.h"
#include "window/window_dialogs.h"

int main(int argc, char* argv[]) {
    // The program reads no command-line argument, and hands Qt none either.
    char programName[] = "Project1";
    int qtArgc = 1;
    char* qtArgv[] = {argc > 0 ? argv[0] : programName, nullptr};

    QtWindowDialogs dialogs;
    Application application(qtArgc, qtArgv, dialogs);
    std::unique_ptr<TForm1> form;
    try {
        form = std::make_unique<TForm1>(dialogs);
    } catch (const std::exception& error) {
        showStartupFailureReport(error);
        return 1;
    }
    form->show();
    const int exitCode = Application::exec();
    // Open connections close on the way, their notifications finding no panel.
    form.reset();
    return exitCode;
}
