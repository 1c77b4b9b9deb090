/*
 * Shows standard exceptions that escape event handlers in the error box, and derives the program's
 * title from its file name.
 */
#include "window/application.h"

#include <QFileInfo>

Application::Application(int& argc, char** argv, WindowDialogs& dialogs)
    : QApplication(argc, argv), dialogs_(dialogs) {}

bool Application::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception&) {
        showHandlerError(dialogs_);
        return false;
    }
}

void showHandlerError(WindowDialogs& dialogs) {
    try {
        // Rethrown to sort it by type; with no exception being handled, this ends the program.
        throw;
    } catch (const SilentAbort&) {
    } catch (const std::exception& error) {
        dialogs.showError(applicationTitle(), errorBoxText(fromLocalText(error.what())));
    }
}

QString applicationTitle(const QString& executableFileName) {
    // Without a full stop indexOf gives -1, and left(-1) keeps the whole name.
    QString stem = executableFileName.left(executableFileName.indexOf(QLatin1Char('.')));
    if (stem.isEmpty()) {
        return stem;
    }
    return stem.left(1) + stem.mid(1).toLower();
}

QString applicationTitle() {
    return applicationTitle(QFileInfo(QCoreApplication::applicationFilePath()).fileName());
}
