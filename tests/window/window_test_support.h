#pragma once

// What the window tests share: the application object with scripted boxes, input
// sent through the application's event dispatch, and the two databases of a practice.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QString>
#include <QWidget>
#include <QWindow>

#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "database/credentials.h"
#include "support/firebird_tools.h"
#include "support/practice_fixture.h"
#include "support/temp_dir.h"
#include "window/Unit1.h"
#include "window/application.h"
#include "window/window_dialogs.h"

// Failures show texts, not bytes.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

// Reads the window's private fields.
struct TForm1TestAccess {
    static QString patientsDbPath(const TForm1& form) {
        return QString::fromLocal8Bit(form.PatientsDbPath);
    }
    static QString configDbPath(const TForm1& form) {
        return QString::fromLocal8Bit(form.ConfigDbPath);
    }
    static const renumbering::AgendaTables& agendaTables(const TForm1& form) {
        return form.AgendaTables;
    }
};

namespace window_testing {

// Boxes and file dialogs answered from queues set up by the test; every call is
// recorded. A box that the test did not expect fails the test.
class ScriptedDialogs : public WindowDialogs {
public:
    struct Call {
        std::string kind;  // "confirm", "message", "error" or "file"
        QString title;
        QString text;      // for "file": the initial folder
        QString proposed;  // for "file": the proposed file name
    };

    std::deque<bool> confirmAnswers;
    std::deque<std::optional<QString>> fileAnswers;
    std::vector<Call> calls;
    // Runs at each box or dialog, while the handler that shows it waits.
    std::function<void(const Call&)> onCall;

    void reset() {
        confirmAnswers.clear();
        fileAnswers.clear();
        calls.clear();
        onCall = nullptr;
    }

    std::vector<QString> texts(const std::string& kind) const {
        std::vector<QString> result;
        for (const Call& call : calls) {
            if (call.kind == kind) {
                result.push_back(call.text);
            }
        }
        return result;
    }

    bool confirm(const QString& text) override {
        record({"confirm", {}, text, {}});
        if (confirmAnswers.empty()) {
            ADD_FAILURE() << "unexpected confirmation box: " << text.toStdString();
            return false;
        }
        const bool answer = confirmAnswers.front();
        confirmAnswers.pop_front();
        return answer;
    }
    void showMessage(const QString& title, const QString& text) override {
        record({"message", title, text, {}});
    }
    void showError(const QString& title, const QString& text) override {
        record({"error", title, text, {}});
    }
    std::optional<QString> chooseFile(const QString& initialDir,
                                      const QString& proposedFileName) override {
        record({"file", {}, initialDir, proposedFileName});
        if (fileAnswers.empty()) {
            ADD_FAILURE() << "unexpected file dialog";
            return std::nullopt;
        }
        // A cancel and a file apart: GCC takes a copied empty optional<QString> for
        // an uninitialised one.
        const bool chosen = fileAnswers.front().has_value();
        const QString file = chosen ? *fileAnswers.front() : QString();
        fileAnswers.pop_front();
        return chosen ? std::optional<QString>(file) : std::nullopt;
    }

private:
    void record(const Call& call) {
        calls.push_back(call);
        if (onCall) {
            onCall(call);
        }
    }
};

inline ScriptedDialogs& dialogs() {
    static ScriptedDialogs instance;
    return instance;
}

// The product's application object, answering its boxes through the script, for the
// whole test program (QT_QPA_PLATFORM=offscreen comes from ctest).
class ApplicationEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        static int argc = 1;
        static char name[] = "window_tests";
        static char* argv[] = {name, nullptr};
        // The user's folders of this test program alone: runs keep their journals and
        // reports there, and no credentials setting of the machine's user is read.
        userFolders_ = std::make_unique<testing_support::TempDir>();
        setenv("XDG_DATA_HOME", userFolders_->file("data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", userFolders_->file("config").c_str(), 1);
        application_ = std::make_unique<Application>(argc, argv, dialogs());
    }
    void TearDown() override {
        application_.reset();
        userFolders_.reset();
    }

private:
    std::unique_ptr<testing_support::TempDir> userFolders_;
    std::unique_ptr<Application> application_;
};

inline ::testing::Environment* const kApplicationEnvironment =
    ::testing::AddGlobalTestEnvironment(new ApplicationEnvironment);

// Input goes through the application's event dispatch, as the platform's would.
inline void click(QWidget* widget) {
    const QPointF local = QRectF(widget->rect()).center();
    const QPointF global = widget->mapToGlobal(local);
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &release);
}

inline void pressKey(QWidget* widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                     const QString& text = {}) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QCoreApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QCoreApplication::sendEvent(widget, &release);
}

// Replaces an edit box's text by typing: select all, then the characters (or Delete).
inline void typeInto(QLineEdit* edit, const QString& text) {
    pressKey(edit, Qt::Key_A, Qt::ControlModifier);
    if (text.isEmpty()) {
        pressKey(edit, Qt::Key_Delete);
    }
    for (const QChar c : text) {
        pressKey(edit, Qt::Key_unknown, Qt::NoModifier, QString(c));
    }
}

// Shows a window and lets the platform expose it, so that repaints reach it at once.
inline void showWindow(QWidget& window) {
    window.show();
    window.activateWindow();
    for (int i = 0; i < 100 && !(window.windowHandle() != nullptr &&
                                 window.windowHandle()->isExposed() && window.isActiveWindow());
         ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

inline QString qt(const std::string& text) {
    return QString::fromLocal8Bit(text);
}

// Writes the credentials setting that the window reads from its folder, owner only.
inline void writeCredentials(const std::filesystem::path& folder) {
    const std::filesystem::path file = folder / db::kCredentialsFileName;
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        for (const std::string& line : testing_support::testCredentials()) {
            out << line << '\n';
        }
    }
    ::chmod(file.c_str(), S_IRUSR | S_IWUSR);
}

// Appointment tables with a key and a BADGE column.
inline std::string appointmentTableSql(const std::string& table) {
    return "create table " + table + " (ID integer not null primary key, BADGE varchar(20));\n";
}

inline std::string appointmentSql(const std::string& table, int id, const std::string& badge) {
    return "insert into " + table + " (ID, BADGE) values (" + std::to_string(id) + ", " +
           testing_support::sqlLiteral(badge) + ");\n";
}

// A configuration database's settings table holding the given settings text.
inline std::string settingsTableSql(const std::string& text) {
    return "create table IMPOSTAZIONI (IMPOSTAZIONI blob sub_type text);\n"
           "insert into IMPOSTAZIONI values (" +
           testing_support::sqlLiteral(text) + ");\n";
}

// A folder for the window (credentials, Lista.ini) and the databases.
class PracticeFolder {
public:
    PracticeFolder() { writeCredentials(dir.path()); }

    QString folder() const { return qt(dir.path().string()); }

    // A patients database: ANAGRAFICA with every column of the register, and rows.
    std::string patients(const std::string& name, const std::string& rows) const {
        return testing_support::createDatabase(dir.file(name),
                                               testing_support::anagraficaTableSql() + rows, 1)
            .string();
    }
    std::string database(const std::string& name, const std::string& sql, int dialect) const {
        return testing_support::createDatabase(dir.file(name), sql, dialect).string();
    }

    testing_support::TempDir dir;
};

}  // namespace window_testing
