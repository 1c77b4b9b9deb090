#include "window/close_on_termination.h"

#include <QApplication>
#include <QDialog>
#include <QWidget>

#include "window/termination_signals.h"

void closeOnTermination(const TerminationSignals& termination, QWidget& window) {
    QObject::connect(&termination, &TerminationSignals::requested, &window, [&window] {
        // Boxes opened from a box are closed from the top; a few are the most there
        // can be.
        for (int open = 0; open < 8; ++open) {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal == nullptr || modal == &window) {
                break;
            }
            if (auto* dialog = qobject_cast<QDialog*>(modal)) {
                dialog->reject();
            } else {
                modal->close();
            }
        }
        window.close();
    });
}
