#include "window/Unit1.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFile>
#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QToolButton>

#include <algorithm>

#include "database/credentials.h"
#include "renumbering/renumbering_run.h"
#include "renumbering/run_interaction.h"
#include "ui_Unit1.h"
#include "window/application.h"
#include "window/auto_select_edit.h"
#include "window/termination_signals.h"

// The resources of a static library are registered by hand, outside any namespace.
static void registerResources() {
    Q_INIT_RESOURCE(window);
}

namespace {

constexpr QPoint kDesignPosition(556, 260);
constexpr int kFontPixelHeight = 11;

// "MS Sans Serif" where it is installed, else a sans-serif face of the same height,
// narrow ones first: the controls are sized for that face's width.
QFont windowFont(QFont font) {
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                      QStringLiteral("DejaVu Sans Condensed")});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(kFontPixelHeight);
    return font;
}

// Labels size themselves to their text.
void fitToText(QLabel* label) {
    label->resize(label->sizeHint());
}

std::string localBytes(const QString& text) {
    return text.toLocal8Bit().toStdString();
}

std::filesystem::path localPath(const QString& path) {
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

// What the renumbering run asks of the window.
class WindowRunInteraction : public renumbering::RunInteraction {
public:
    WindowRunInteraction(WindowDialogs& dialogs, QCheckBox& updateAppointments, QLabel& progress)
        : dialogs_(dialogs), updateAppointments_(updateAppointments), progress_(progress) {}

    // A termination signal, before or while the box is shown, answers No.
    bool confirm(const std::string& question) override {
        if (TerminationSignals::pending()) {
            return false;
        }
        const bool yes = dialogs_.confirm(fromLocalText(question.c_str()));
        return yes && !TerminationSignals::pending();
    }
    bool updateAppointments() override { return updateAppointments_.isChecked(); }
    void showProgress(const std::string& text) override {
        progress_.setText(fromLocalText(text.c_str()));
        fitToText(&progress_);
        // The run does not return to the event loop until it ends.
        progress_.repaint();
    }
    void showEnd(const std::string& text) override {
        dialogs_.showMessage(applicationTitle(), fromLocalText(text.c_str()));
    }
    // The event loop does not run during the run: the signal's flag is read here.
    bool stopRequested() override { return TerminationSignals::pending(); }

private:
    WindowDialogs& dialogs_;
    QCheckBox& updateAppointments_;
    QLabel& progress_;
};

}  // namespace

TForm1::TForm1(WindowDialogs& dialogs, const QString& applicationFolder, QWidget* parent)
    : QWidget(parent),
      dialogs_(dialogs),
      applicationFolder_(localPath(applicationFolder)),
      ui_(std::make_unique<Ui::TForm1>()),
      IBDatabase1(databases_.patientsConnection),
      IBTransaction1(databases_.patientsTransaction),
      IBDataSet1(databases_.patientRegister),
      IBDatabaseConfig(databases_.configConnection),
      IBTransactionConfig(databases_.configTransaction),
      IBDataSetCategorie(databases_.settings),
      IBSQL1(databases_.statement),
      AgendaTables(databases_.agendaTables) {
    registerResources();
    ui_->setupUi(this);
    Label1 = ui_->Label1;
    SpeedButton1 = ui_->SpeedButton1;
    SpeedButton2 = ui_->SpeedButton2;
    Label2 = ui_->Label2;
    SpeedButton3 = ui_->SpeedButton3;
    Edit1 = ui_->Edit1;
    Edit4 = ui_->Edit4;
    Panel1 = ui_->Panel1;
    Label3 = ui_->Label3;
    Button2 = ui_->Button2;
    CheckBox1 = ui_->CheckBox1;

    placeControls();
    connectHandlers();
    databases_.setCredentials(db::loadCredentialsSetting(db::userConfigFolder(), applicationFolder_,
                                                         PROJECT1_CREDENTIALS_TEMPLATE));

    // An error here is shown like any handler's, and the window still opens.
    guardedHandler(dialogs_, [this] { FormCreate(); })();

    Edit1->setFocus(Qt::TabFocusReason);
    Edit1->selectAll();
}

void TForm1::placeControls() {
    // The description gives the client area; the frame around it is the window
    // manager's.
    move(kDesignPosition);
    setFont(windowFont(font()));
    for (QLabel* label : {Label1, Label2, Label3}) {
        fitToText(label);
    }
    // A substitute face may need more room than the design gives its text.
    CheckBox1->resize(std::max(CheckBox1->width(), CheckBox1->sizeHint().width()),
                      CheckBox1->height());

    designClientSize_ = size();
    for (QWidget* control : {static_cast<QWidget*>(Edit1), static_cast<QWidget*>(Edit4)}) {
        anchored_.push_back({control, Anchor::LeftTopRight, control->geometry()});
    }
    for (QWidget* control : {SpeedButton1, SpeedButton2, SpeedButton3}) {
        anchored_.push_back({control, Anchor::TopRight, control->geometry()});
    }
    anchored_.push_back({Panel1, Anchor::Bottom, Panel1->geometry()});
}

void TForm1::connectHandlers() {
    IBDataSet1.afterPost = [this](db::DataSet& sender) { IBDataSet1AfterPost(sender); };
    for (db::Connection* connection : {&IBDatabase1, &IBDatabaseConfig}) {
        connection->afterConnect = [this](db::Connection& sender) {
            IBDatabase1AfterConnect(sender);
        };
        connection->afterDisconnect = [this](db::Connection& sender) {
            IBDatabase1AfterDisconnect(sender);
        };
    }
    connect(SpeedButton1, &QToolButton::clicked, this,
            guardedHandler(dialogs_, [this] { SpeedButton1Click(SpeedButton1); }));
    connect(SpeedButton3, &QToolButton::clicked, this,
            guardedHandler(dialogs_, [this] { SpeedButton1Click(SpeedButton3); }));
    connect(SpeedButton2, &QToolButton::clicked, this,
            guardedHandler(dialogs_, [this] { SpeedButton2Click(SpeedButton2); }));
    connect(Button2, &QPushButton::clicked, this,
            guardedHandler(dialogs_, [this] { Button2Click(Button2); }));
}

TForm1::~TForm1() {
    // The controls go first; then the members take the components down in reverse
    // order of creation, and the disconnect notifications find no panel.
    qDeleteAll(findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
    Label1 = nullptr;
    SpeedButton1 = nullptr;
    SpeedButton2 = nullptr;
    Label2 = nullptr;
    SpeedButton3 = nullptr;
    Edit1 = nullptr;
    Edit4 = nullptr;
    Panel1 = nullptr;
    Label3 = nullptr;
    Button2 = nullptr;
    CheckBox1 = nullptr;
}

void TForm1::IBDataSet1AfterPost(db::DataSet& /*sender*/) {
    IBTransaction1.commitRetaining();
}

void TForm1::FormCreate() {
    PatientsDbPath = Edit1->text();
    ConfigDbPath = Edit4->text();
    databases_.setDatabaseNames(localBytes(PatientsDbPath), localBytes(ConfigDbPath));
    AgendaTables.clear();
}

void TForm1::SpeedButton1Click(QObject* sender) {
    databases_.close();
    const bool patientsSide = sender->property("Tag").toInt() == 1;
    QString& pathField = patientsSide ? PatientsDbPath : ConfigDbPath;
    OpenDialog1.initialDir = folderOf(pathField);
    if (!OpenDialog1.execute(dialogs_)) {
        return;
    }
    (patientsSide ? IBDataSet1 : IBDataSetCategorie).close();
    pathField = OpenDialog1.fileName;
    (patientsSide ? Edit1 : Edit4)->setText(pathField);
    (patientsSide ? IBDatabase1 : IBDatabaseConfig).setDatabaseName(localBytes(pathField));
}

void TForm1::SpeedButton2Click(QObject* /*sender*/) {
    databases_.open(localBytes(Edit1->text()), localBytes(Edit4->text()),
                    std::filesystem::temp_directory_path());
}

void TForm1::Button2Click(QObject* /*sender*/) {
    WindowRunInteraction interaction(dialogs_, *CheckBox1, *Label3);
    renumbering::RenumberingRun run(databases_.runComponents(journalFolder()), interaction);
    run.execute();
    // Stopped by a termination signal after a complete record: end as a close does.
    if (TerminationSignals::pending()) {
        close();
    }
}

std::filesystem::path TForm1::journalFolder() {
    // The user's own application data folder: journals and reports hold patients'
    // codes, and an installed program's folder is not writable. The command line
    // uses the same folder, so that either completes the other's interrupted run.
    return db::userDataFolder();
}

void TForm1::IBDatabase1AfterConnect(db::Connection& /*sender*/) {
    Panel1->setEnabled(true);
    Panel1->setVisible(Panel1->isEnabled());
}

void TForm1::IBDatabase1AfterDisconnect(db::Connection& /*sender*/) {
    if (Panel1 == nullptr) {
        return;
    }
    Panel1->setEnabled(false);
    Panel1->setVisible(Panel1->isEnabled());
}

void TForm1::FormCloseQuery(bool& /*canClose*/) {
    // Closing always goes ahead. AgendaTables is not released here but with the
    // window, so a close that is called off leaves it usable.
}

void TForm1::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    followClientSize();
}

void TForm1::closeEvent(QCloseEvent* event) {
    bool canClose = true;
    FormCloseQuery(canClose);
    if (canClose) {
        event->accept();
    } else {
        event->ignore();
    }
}

void TForm1::followClientSize() {
    const int dx = width() - designClientSize_.width();
    for (const AnchoredControl& item : anchored_) {
        QRect r = item.design;
        switch (item.anchor) {
            case Anchor::LeftTopRight:
                r.setWidth(std::max(0, item.design.width() + dx));
                break;
            case Anchor::TopRight:
                r.moveLeft(item.design.left() + dx);
                break;
            case Anchor::Bottom:
                r = QRect(0, height() - item.design.height(), width(), item.design.height());
                break;
        }
        item.control->setGeometry(r);
    }
}
