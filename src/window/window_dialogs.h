#pragma once

#include <QString>

#include <memory>
#include <optional>

class QFileDialog;
class QMessageBox;

// The boxes and the file dialog that the window shows, behind one interface so that
// tests can answer them without a screen.
class WindowDialogs {
public:
    virtual ~WindowDialogs() = default;
    // The confirmation box; true only when the operator chose Yes.
    virtual bool confirm(const QString& text) = 0;
    // A plain message with one OK button and no icon.
    virtual void showMessage(const QString& title, const QString& text) = 0;
    // The error box; the text is shown as given.
    virtual void showError(const QString& title, const QString& text) = 0;
    // The open-file dialog; nothing when it was cancelled or failed.
    virtual std::optional<QString> chooseFile(const QString& initialDir,
                                              const QString& proposedFileName) = 0;
};

// The platform's message boxes and file dialog, modal.
class QtWindowDialogs : public WindowDialogs {
public:
    bool confirm(const QString& text) override;
    void showMessage(const QString& title, const QString& text) override;
    void showError(const QString& title, const QString& text) override;
    std::optional<QString> chooseFile(const QString& initialDir,
                                      const QString& proposedFileName) override;
};

// The boxes as QtWindowDialogs shows them, centred on the screen, made apart from
// showing so that their buttons and answers can be checked.
std::unique_ptr<QMessageBox> makeConfirmationBox(const QString& text);
// What the confirmation box answered once it is closed: Enter and the Yes button give
// Yes; the No button, Escape and closing the box do not.
bool answeredYes(const QMessageBox& box);
std::unique_ptr<QMessageBox> makeMessageBox(const QString& title, const QString& text);
std::unique_ptr<QMessageBox> makeErrorBox(const QString& title, const QString& text);
std::unique_ptr<QFileDialog> makeOpenFileDialog(const QString& initialDir,
                                                const QString& proposedFileName);

// An error's message as the error box shows it: a full stop appended when the last
// character sorts above ".".
QString errorBoxText(const QString& message);
