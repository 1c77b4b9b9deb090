#pragma once

#include <QApplication>
#include <QString>

#include <exception>
#include <utility>

#include "renumbering/form/practice_form.h"
#include "window/window_dialogs.h"

// The platform's silent abort, which the form's entries show nothing for.
using renumbering::SilentAbort;

// The application object. Handlers of the window's signals catch their own errors
// (see guardedHandler); notify() is the last resort for an error that escapes some
// other event handler. Both show it through showHandlerError; the window goes on.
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

// A handler for a signal connection, run where the operator acted: its error is
// shown there and goes no further. Qt leaves an exception that unwinds out of a slot
// undefined, so nothing may leave the signal; an exception that is not a
// std::exception ends the program (noexcept) rather than unwinding through Qt.
// The dialogs must outlive the connection.
template <typename Handler>
auto guardedHandler(WindowDialogs& dialogs, Handler handler) {
    return [&dialogs, handler = std::move(handler)]() noexcept {
        try {
            handler();
        } catch (const std::exception&) {
            showHandlerError(dialogs);
        }
    };
}

// The title from an executable's file name: cut before the first full stop, every
// character after the first in lower case.
QString applicationTitle(const QString& executableFileName);
// The running program's title.
QString applicationTitle();

// Texts of the data-access layer and the run are bytes in the local encoding.
inline QString fromLocalText(const char* text) {
    return QString::fromLocal8Bit(text);
}
