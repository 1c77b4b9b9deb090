#pragma once

#include <QCoreApplication>
#include <QString>
#include <QWidget>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "database/connection.h"
#include "database/data_set.h"
#include "database/sql_statement.h"
#include "database/transaction.h"
#include "renumbering/form/practice_databases.h"
#include "renumbering/form/practice_form.h"
#include "renumbering/settings/appointment_tables.h"
#include "window/held_input.h"
#include "window/window_dialogs.h"
#include "window_design/unit1_design.h"

class AutoSelectEdit;
class QAbstractButton;
class QCheckBox;
class QFrame;
class QLabel;
class QPushButton;
class QToolButton;

namespace Ui {
class TForm1;
}

// The program's one window: the two database paths, "Apri Database", and the action
// panel with "Esegui". It owns every component; its handlers are the entries into the
// rest of the program, and each hands its work to the form's behaviour
// (renumbering::PracticeForm), which this window only draws for.
class TForm1 : public QWidget, public renumbering::PracticeFormView {
    Q_OBJECT

    // Declared before the components so that they are still there when the
    // components' teardown notifications arrive.
    WindowDialogs& dialogs_;
    std::filesystem::path applicationFolder_;
    std::unique_ptr<Ui::TForm1> ui_;

public:
    // applicationFolder is the executable's folder, where the credentials setting is
    // looked for when the user's configuration folder has none. Throws when the client
    // library cannot be loaded or the credentials cannot be read.
    explicit TForm1(WindowDialogs& dialogs,
                    const QString& applicationFolder = QCoreApplication::applicationDirPath(),
                    QWidget* parent = nullptr);
    ~TForm1() override;
    TForm1(const TForm1&) = delete;
    TForm1& operator=(const TForm1&) = delete;

    // Controls, from the stored description; deleted first when the window goes.
    QLabel* Label1 = nullptr;
    QToolButton* SpeedButton1 = nullptr;
    QToolButton* SpeedButton2 = nullptr;
    QLabel* Label2 = nullptr;
    QToolButton* SpeedButton3 = nullptr;
    AutoSelectEdit* Edit1 = nullptr;
    AutoSelectEdit* Edit4 = nullptr;
    QFrame* Panel1 = nullptr;
    QLabel* Label3 = nullptr;
    QPushButton* Button2 = nullptr;
    QCheckBox* CheckBox1 = nullptr;

private:
    // The behaviour, with the database components; destroyed after the controls, and
    // silent towards this window from the start of its own destruction.
    renumbering::PracticeForm form_;

public:
    // The components under their own names, in creation order.
    db::Connection& IBDatabase1;
    db::Transaction& IBTransaction1;
    db::DataSet& IBDataSet1;
    const renumbering::OpenDialogState& OpenDialog1;
    db::Connection& IBDatabaseConfig;
    db::Transaction& IBTransactionConfig;
    db::DataSet& IBDataSetCategorie;
    db::SqlStatement& IBSQL1;

    // Handlers.
    void IBDataSet1AfterPost(db::DataSet& sender);
    void FormCreate();
    void SpeedButton1Click(QObject* sender);
    void SpeedButton2Click(QObject* sender);
    void Button2Click(QObject* sender);
    void IBDatabase1AfterConnect(db::Connection& sender);
    void IBDatabase1AfterDisconnect(db::Connection& sender);
    void FormCloseQuery(bool& canClose);

    // What the form shows and asks, drawn with the controls and the dialogs.
    std::string pathText(renumbering::DatabaseSide side) override;
    void setPathText(renumbering::DatabaseSide side, const std::string& path) override;
    void showPanel(bool shown) override;
    void setProgressText(const std::string& text) override;
    bool updateAppointmentsChecked() override;
    bool confirm(const std::string& question) override;
    void showMessage(const std::string& text) override;
    void showError(const std::string& text) override;
    std::optional<std::string> chooseFile(const std::string& initialDir,
                                          const std::string& proposedFileName) override;
    bool stopRequested() override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // How a control follows the window's size (the original platform's anchors).
    using Anchor = window_design::Anchors;
    struct AnchoredControl {
        QWidget* control;
        Anchor anchor;
        QRect design;
    };
    void followClientSize();
    // The constructor's steps: the design's controls at their place, in the window's
    // font, with their anchors; the handlers of the controls and the components.
    void placeControls();
    void connectHandlers();
    AutoSelectEdit* pathEdit(renumbering::DatabaseSide side) const;
    // A connect's attach call, on a thread of its own while this window's event loop
    // turns: a server that never answers keeps it waiting for minutes, and the
    // operator can still close the window meanwhile. The operator's input waits
    // until the handler that connects has ended.
    void attachWhileTheWindowRuns(const std::function<void()>& attach);
    // A handler of a control, with what the operator did meanwhile delivered after it.
    template <typename Handler>
    void connectClicked(QAbstractButton* button, Handler handler);

    QSize designClientSize_;
    std::vector<AnchoredControl> anchored_;
    bool attaching_ = false;
    HeldInput heldInput_{[this] { return !attaching_ && !form_.busy(); }};

    const std::string& PatientsDbPath;
    const std::string& ConfigDbPath;
    // Lives as long as the window, so that a close request that is called off leaves
    // it usable.
    renumbering::AgendaTables& AgendaTables;

    friend struct TForm1TestAccess;
};
