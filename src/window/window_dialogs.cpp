#include "window/window_dialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

std::unique_ptr<QMessageBox> makeConfirmationBox(const QString& text) {
    auto box =
        std::make_unique<QMessageBox>(QMessageBox::Information, QStringLiteral("Information"), text,
                                      QMessageBox::Yes | QMessageBox::No);
    box->setDefaultButton(QMessageBox::Yes);
    box->setEscapeButton(QMessageBox::No);
    return box;
}

bool answeredYes(const QMessageBox& box) {
    return box.clickedButton() != nullptr && box.clickedButton() == box.button(QMessageBox::Yes);
}

std::unique_ptr<QMessageBox> makeMessageBox(const QString& title, const QString& text) {
    auto box = std::make_unique<QMessageBox>(QMessageBox::NoIcon, title, text, QMessageBox::Ok);
    box->setDefaultButton(QMessageBox::Ok);
    box->setEscapeButton(QMessageBox::Ok);
    return box;
}

std::unique_ptr<QMessageBox> makeErrorBox(const QString& title, const QString& text) {
    auto box = std::make_unique<QMessageBox>(QMessageBox::Critical, title, text, QMessageBox::Ok);
    box->setDefaultButton(QMessageBox::Ok);
    box->setEscapeButton(QMessageBox::Ok);
    return box;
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

bool QtWindowDialogs::confirm(const QString& text) {
    const auto box = makeConfirmationBox(text);
    box->exec();
    return answeredYes(*box);
}

void QtWindowDialogs::showMessage(const QString& title, const QString& text) {
    makeMessageBox(title, text)->exec();
}

void QtWindowDialogs::showError(const QString& title, const QString& text) {
    makeErrorBox(title, text)->exec();
}

std::optional<QString> QtWindowDialogs::chooseFile(const QString& initialDir,
                                                   const QString& proposedFileName) {
    const auto dialog = makeOpenFileDialog(initialDir, proposedFileName);
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return QDir::toNativeSeparators(dialog->selectedFiles().constFirst());
}

QString errorBoxText(const QString& message) {
    if (!message.isEmpty() && message.back() > QLatin1Char('.')) {
        return message + QLatin1Char('.');
    }
    return message;
}

QString folderOf(const QString& path) {
    for (qsizetype i = path.size(); i > 0; --i) {
        const QChar c = path.at(i - 1);
        if (c == QLatin1Char('\\') || c == QLatin1Char('/') || c == QLatin1Char(':')) {
            return path.left(i);
        }
    }
    return {};
}

bool OpenFileDialog::execute(WindowDialogs& dialogs) {
    const std::optional<QString> chosen = dialogs.chooseFile(initialDir, fileName);
    if (!chosen) {
        return false;
    }
    fileName = *chosen;
    return true;
}
