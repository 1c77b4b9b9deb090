#pragma once

#include <QApplication>
#include <QString>

#include <exception>

#include "window/window_dialogs.h"

// The platform's silent abort: an error that ends a handler without any message.
class SilentAbort : public std::exception {
public:
    const char* what() const noexcept override { return "Operation aborted"; }
};

// The application object. Errors that escape an event handler end up in notify(),
// the one place where they are shown in the error box; the window goes on.
class Application : public QApplication {
public:
    Application(int& argc, char** argv, WindowDialogs& dialogs);

    bool notify(QObject* receiver, QEvent* event) override;

    WindowDialogs& dialogs() { return dialogs_; }

private:
    WindowDialogs& dialogs_;
};

// Shows the error being handled in the error box, or nothing for a silent abort. To
// be called from a catch block; an exception that is not a std::exception passes on.
void showHandlerError(WindowDialogs& dialogs);

// The title from an executable's file name: cut before the first full stop, every
// character after the first in lower case.
QString applicationTitle(const QString& executableFileName);
// The running program's title.
QString applicationTitle();

// Texts of the data-access layer and the run are bytes in the local encoding.
inline QString fromLocalText(const char* text) {
    return QString::fromLocal8Bit(text);
}
