#include "window/window_dialogs.h"

#include <QAbstractButton>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QIcon>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>

#include "texts/operator_texts.h"
#include "window/termination_signals.h"

namespace {

// The system's message box: centred on the screen, its buttons showing only text.
class SystemMessageBox : public QMessageBox {
public:
    SystemMessageBox(Icon icon, const QString& title, const QString& text, StandardButtons buttons,
                     StandardButton defaultButton, StandardButton escapeButton)
        : QMessageBox(icon, title, text, buttons) {
        for (QAbstractButton* button : this->buttons()) {
            button->setIcon(QIcon());
        }
        setDefaultButton(defaultButton);
        setEscapeButton(escapeButton);
    }

protected:
    void showEvent(QShowEvent* event) override {
        // The box takes its final size as it is shown.
        QMessageBox::showEvent(event);
        if (const QScreen* shown = screen(); shown != nullptr) {
            move(shown->availableGeometry().center() - frameGeometry().center() + pos());
        }
    }
};

}  // namespace

std::unique_ptr<QMessageBox> makeConfirmationBox(const QString& text) {
    return std::make_unique<SystemMessageBox>(
        QMessageBox::Information, QString::fromLocal8Bit(texts::kConfirmationTitle), text,
        QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes, QMessageBox::No);
}

bool answeredYes(const QMessageBox& box) {
    return box.clickedButton() != nullptr && box.clickedButton() == box.button(QMessageBox::Yes);
}

std::unique_ptr<QMessageBox> makeMessageBox(const QString& title, const QString& text) {
    return std::make_unique<SystemMessageBox>(QMessageBox::NoIcon, title, text, QMessageBox::Ok,
                                              QMessageBox::Ok, QMessageBox::Ok);
}

std::unique_ptr<QMessageBox> makeErrorBox(const QString& title, const QString& text) {
    return std::make_unique<SystemMessageBox>(QMessageBox::Critical, title, text, QMessageBox::Ok,
                                              QMessageBox::Ok, QMessageBox::Ok);
}

std::unique_ptr<QFileDialog> makeOpenFileDialog(const QString& initialDir,
                                                const QString& proposedFileName) {
    auto dialog = std::make_unique<QFileDialog>();
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    // The name of a file that does not exist is accepted; the error comes when the
    // database is opened.
    dialog->setFileMode(QFileDialog::AnyFile);
    if (!initialDir.isEmpty() && QFileInfo(initialDir).isDir()) {
        dialog->setDirectory(initialDir);
    }
    // As on the original platform, a proposed name that carries a folder takes the
    // dialog there.
    if (!proposedFileName.isEmpty()) {
        dialog->selectFile(proposedFileName);
    }
    return dialog;
}

// Once a termination signal has arrived the program is closing: a box would keep it
// waiting for an answer nobody is there to give.
bool QtWindowDialogs::confirm(const QString& text) {
    if (TerminationSignals::pending()) {
        return false;
    }
    const auto box = makeConfirmationBox(text);
    box->exec();
    return answeredYes(*box);
}

void QtWindowDialogs::showMessage(const QString& title, const QString& text) {
    if (!TerminationSignals::pending()) {
        makeMessageBox(title, text)->exec();
    }
}

void QtWindowDialogs::showError(const QString& title, const QString& text) {
    if (!TerminationSignals::pending()) {
        makeErrorBox(title, text)->exec();
    }
}

std::optional<QString> QtWindowDialogs::chooseFile(const QString& initialDir,
                                                   const QString& proposedFileName) {
    if (TerminationSignals::pending()) {
        return std::nullopt;
    }
    const auto dialog = makeOpenFileDialog(initialDir, proposedFileName);
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return QDir::toNativeSeparators(dialog->selectedFiles().constFirst());
}

QString errorBoxText(const QString& message) {
    return QString::fromLocal8Bit(texts::boxText(message.toLocal8Bit().toStdString()));
}
