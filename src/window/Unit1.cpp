#include "window/Unit1.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFile>
#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QToolButton>

#include <algorithm>
#include <thread>
#include <utility>

#include "database/credentials.h"
#include "platform/local_encoding.h"
#include "platform/process_end.h"
#include "platform/user_folders.h"
#include "ui_Unit1.h"
#include "window/application.h"
#include "window/auto_select_edit.h"
#include "window/termination_signals.h"

// The resources of a static library are registered by hand, outside any namespace.
static void registerResources() {
    Q_INIT_RESOURCE(window);
}

namespace {

constexpr QPoint kDesignPosition(window_design::kForm.x, window_design::kForm.y);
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

}  // namespace

TForm1::TForm1(WindowDialogs& dialogs, const QString& applicationFolder, QWidget* parent)
    : QWidget(parent),
      dialogs_(dialogs),
      applicationFolder_(localPath(applicationFolder)),
      ui_(std::make_unique<Ui::TForm1>()),
      // The user's own application data folder: journals and reports hold patients'
      // codes, and an installed program's folder is not writable. The command line
      // uses the same folder, so that either completes the other's interrupted run.
      form_(*this, platform::userDataFolder(),
            [this] {
                return db::loadCredentialsSetting(platform::userConfigFolder(), applicationFolder_,
                                                  PROJECT1_CREDENTIALS_TEMPLATE);
            }),
      IBDatabase1(form_.databases().patientsConnection),
      IBTransaction1(form_.databases().patientsTransaction),
      IBDataSet1(form_.databases().patientRegister),
      OpenDialog1(form_.openDialog()),
      IBDatabaseConfig(form_.databases().configConnection),
      IBTransactionConfig(form_.databases().configTransaction),
      IBDataSetCategorie(form_.databases().settings),
      IBSQL1(form_.databases().statement),
      PatientsDbPath(form_.path(renumbering::DatabaseSide::Patients)),
      ConfigDbPath(form_.path(renumbering::DatabaseSide::Config)),
      AgendaTables(form_.databases().agendaTables) {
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
    // Named when a server refuses the credentials.
    form_.databases().opening.credentialsFile =
        platform::localText(db::credentialsFile(platform::userConfigFolder(), applicationFolder_));

    // An error here is shown like any handler's, and the window still opens.
    FormCreate();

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
    for (const window_design::Widget& widget : window_design::kWidgets) {
        if (widget.anchors != Anchor::LeftTop) {
            auto* control = findChild<QWidget*>(QString::fromLatin1(widget.name));
            anchored_.push_back({control, widget.anchors, control->geometry()});
        }
    }
}

template <typename Handler>
void TForm1::connectClicked(QAbstractButton* button, Handler handler) {
    // The input held during the handler is delivered once it has ended, its error
    // box included.
    connect(button, &QAbstractButton::clicked, this,
            [this, guarded = guardedHandler(dialogs_, std::move(handler))]() noexcept {
                guarded();
                heldInput_.deliverLater();
            });
}

void TForm1::connectHandlers() {
    form_.databases().setAttachRunner(
        [this](const std::function<void()>& attach) { attachWhileTheWindowRuns(attach); });
    connectClicked(SpeedButton1, [this] { SpeedButton1Click(SpeedButton1); });
    connectClicked(SpeedButton3, [this] { SpeedButton1Click(SpeedButton3); });
    connectClicked(SpeedButton2, [this] { SpeedButton2Click(SpeedButton2); });
    connectClicked(Button2, [this] { Button2Click(Button2); });
    // The components' notifications reach the form through this window's handlers,
    // as its clicks do.
    IBDataSet1.afterPost = [this](db::DataSet& sender) { IBDataSet1AfterPost(sender); };
    for (db::Connection* connection : {&IBDatabase1, &IBDatabaseConfig}) {
        connection->afterConnect = [this](db::Connection& sender) {
            IBDatabase1AfterConnect(sender);
        };
        connection->afterDisconnect = [this](db::Connection& sender) {
            IBDatabase1AfterDisconnect(sender);
        };
    }
}

TForm1::~TForm1() {
    // The controls go first; then the form takes the components down, telling this
    // window nothing more.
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

void TForm1::IBDataSet1AfterPost(db::DataSet& sender) {
    form_.afterPost(sender);
}

void TForm1::FormCreate() {
    form_.create();
}

void TForm1::SpeedButton1Click(QObject* sender) {
    form_.chooseFile(sender->property("Tag").toInt() == 1 ? renumbering::DatabaseSide::Patients
                                                          : renumbering::DatabaseSide::Config);
}

void TForm1::SpeedButton2Click(QObject* /*sender*/) {
    form_.openDatabases();
}

void TForm1::Button2Click(QObject* /*sender*/) {
    // Stopped by a termination signal: end as a close does.
    if (form_.execute()) {
        close();
    }
}

void TForm1::IBDatabase1AfterConnect(db::Connection& sender) {
    form_.afterConnect(sender);
}

void TForm1::IBDatabase1AfterDisconnect(db::Connection& sender) {
    form_.afterDisconnect(sender);
}

void TForm1::FormCloseQuery(bool& canClose) {
    form_.closeQuery(canClose);
}

AutoSelectEdit* TForm1::pathEdit(renumbering::DatabaseSide side) const {
    return side == renumbering::DatabaseSide::Patients ? Edit1 : Edit4;
}

std::string TForm1::pathText(renumbering::DatabaseSide side) {
    return localBytes(pathEdit(side)->text());
}

void TForm1::setPathText(renumbering::DatabaseSide side, const std::string& path) {
    pathEdit(side)->setText(fromLocalText(path.c_str()));
}

void TForm1::showPanel(bool shown) {
    // Nothing once the controls are gone.
    if (Panel1 == nullptr) {
        return;
    }
    Panel1->setEnabled(shown);
    Panel1->setVisible(Panel1->isEnabled());
}

void TForm1::setProgressText(const std::string& text) {
    Label3->setText(fromLocalText(text.c_str()));
    fitToText(Label3);
    // The run does not return to the event loop until it ends.
    Label3->repaint();
}

bool TForm1::updateAppointmentsChecked() {
    return CheckBox1->isChecked();
}

bool TForm1::confirm(const std::string& question) {
    return dialogs_.confirm(fromLocalText(question.c_str()));
}

void TForm1::showMessage(const std::string& text) {
    dialogs_.showMessage(applicationTitle(), fromLocalText(text.c_str()));
}

void TForm1::showError(const std::string& text) {
    dialogs_.showError(applicationTitle(), fromLocalText(text.c_str()));
}

std::optional<std::string> TForm1::chooseFile(const std::string& initialDir,
                                              const std::string& proposedFileName) {
    const std::optional<QString> chosen = dialogs_.chooseFile(
        fromLocalText(initialDir.c_str()), fromLocalText(proposedFileName.c_str()));
    if (!chosen) {
        return std::nullopt;
    }
    return localBytes(*chosen);
}

// The event loop does not run during a run: the signal's flag is read here.
bool TForm1::stopRequested() {
    return TerminationSignals::pending();
}

void TForm1::attachWhileTheWindowRuns(const std::function<void()>& attach) {
    QEventLoop loop;
    std::thread worker([&attach, &loop] {
        attach();
        // Queued: the loop's own thread ends it, also when the attach was done
        // before exec() began.
        QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
    });
    attaching_ = true;
    heldInput_.beginWait();
    loop.exec();
    heldInput_.endWait();
    attaching_ = false;
    worker.join();
}

void TForm1::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    followClientSize();
}

void TForm1::closeEvent(QCloseEvent* event) {
    bool canClose = true;
    FormCloseQuery(canClose);
    if (canClose && attaching_) {
        // The connect comes before anything is written: the program ends now, with a
        // close's status, and leaves the attach call to the process's end.
        platform::endProcessNow(0);
    }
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
            case Anchor::LeftTop:
                break;
        }
        item.control->setGeometry(r);
    }
}
