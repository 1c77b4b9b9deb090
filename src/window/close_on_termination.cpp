#include "window/close_on_termination.h"

#include <QApplication>
#include <QDialog>
#include <QWidget>

#include "window/termination_signals.h"

namespace {

// Boxes opened from a box are closed from the top; a few are the most there can be.
void closeBoxes(const QWidget* window) {
    for (int open = 0; open < 8; ++open) {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || modal == window) {
            break;
        }
        if (auto* dialog = qobject_cast<QDialog*>(modal)) {
            dialog->reject();
        } else {
            modal->close();
        }
    }
}

}  // namespace

void closeOnTermination(const TerminationSignals& termination, QWidget& window) {
    QObject::connect(&termination, &TerminationSignals::requested, &window, [&window] {
        closeBoxes(&window);
        window.close();
    });
}

void closeBoxesOnTermination(const TerminationSignals& termination) {
    QObject::connect(&termination, &TerminationSignals::requested, &termination,
                     [] { closeBoxes(nullptr); });
}
