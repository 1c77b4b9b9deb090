// The main window driven through its controls against real embedded databases.

#include <QAbstractButton>
#include <QCheckBox>
#include <QColor>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFrame>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QPoint>
#include <QPushButton>
#include <QToolButton>

#include <algorithm>
#include <climits>
#include <iterator>
#include <set>
#include <stdexcept>

#include "database/credentials.h"
#include "database/database_error.h"
#include "database/patient_register.h"
#include "platform/user_folders.h"
#include "renumbering/vocabulary/run_interaction.h"
#include "support/db_helpers.h"
#include "window/auto_select_edit.h"
#include "window_test_support.h"

namespace {

using testing_support::patientInsertSql;
using testing_support::settingsText;
using testing_support::sqlLiteral;
using window_testing::click;
using window_testing::dialogs;
using window_testing::PracticeFolder;
using window_testing::pressKey;
using window_testing::qt;
using window_testing::showWindow;
using window_testing::typeInto;

// Both default paths are what a new window holds in three places: its edit boxes, its path fields
// and the database names of its connections. Typing a path and opening it leaves the path fields
// alone, so tests still compare those fields with these constants after an opening.
const QString kDefaultPatients = QStringLiteral("C:\\Tirvo\\Quelmar\\Database\\Pazienti.GDB");
const QString kDefaultConfig = QStringLiteral("C:\\Tirvo\\Quelmar\\Database\\Agenda.GDB");
// The folder the file dialogs are expected to propose before a choice on their side. It is
// compared as exact text, so the trailing backslash matters.
const QString kDefaultFolder = QStringLiteral("C:\\Tirvo\\Quelmar\\Database\\");
// In the order of the Tabella1 and Tabella2 settings written by configSql(), because the
// comparisons with names() are sensitive to order.
const std::vector<std::string> kTables = {"AGENDA", "AGENDA_STUDIO2"};

// Three patients in key order with the old codes 105, 7 and 33, and a supplier that
// the register leaves out.
const std::string kPatientRows =
    patientInsertSql(1, 0, "105", "BIANCHI") + patientInsertSql(2, 0, "7", "VERDI") +
    patientInsertSql(3, 0, "33", "NERI") + patientInsertSql(4, 1, "7", "FORNITORE");
// One "key:badge" text per row, in key order. A full run turns the first three into 1:1, 2:2 and
// 3:3, while the supplier in row 4 keeps its 7, although VERDI's 7 becomes 2.
const std::vector<std::string> kBadgesBefore = {"1:105", "2:7", "3:33", "4:7"};

// Builds the configuration side: settings that name both tables, then appointments carrying the
// patients' old codes. Code 999 belongs to no patient and must survive a run unchanged. In
// AGENDA_STUDIO2 the codes stand in another order than the patients, so ID 1 with code 33 must end
// as 3; a run that merely copied row positions would be noticed.
std::string configSql() {
    return window_testing::settingsTableSql(
               settingsText({"Tabella1=AGENDA", "Tabella2=AGENDA_STUDIO2"})) +
           window_testing::appointmentTableSql("AGENDA") +
           window_testing::appointmentTableSql("AGENDA_STUDIO2") +
           window_testing::appointmentSql("AGENDA", 1, "105") +
           window_testing::appointmentSql("AGENDA", 2, "7") +
           window_testing::appointmentSql("AGENDA", 3, "33") +
           window_testing::appointmentSql("AGENDA", 4, "999") +
           window_testing::appointmentSql("AGENDA_STUDIO2", 1, "33") +
           window_testing::appointmentSql("AGENDA_STUDIO2", 2, "7");
}

// In SQL, joining text with a null gives null, so without coalesce a patient with no badge would
// lose the key as well. The joined text has no blanks in it, which rowsReadByIsql() needs to keep
// one row as one word.
const std::string kBadgesSql =
    "select CODICE_CLIENTE || ':' || coalesce(BADGE, '<null>') from ANAGRAFICA order by "
    "CODICE_CLIENTE";

// The table name goes into the statement as a bare identifier, so pass only a fixed, known name.
// Ordering by ID lets the tests compare whole lists.
std::string appointmentsSql(const std::string& table) {
    return "select ID || ':' || BADGE from " + table + " order by ID";
}

// Reads rows through isql, another process: it can open the file only once the window
// has let go of it.
std::vector<std::string> rowsReadByIsql(const std::string& database, const std::string& sql) {
    // Headings are switched off because the splitting below would take column titles for rows. The
    // paths and credentials go through sqlLiteral() since they stand inside quoted SQL text.
    const std::string output =
        testing_support::runIsql("SET HEADING OFF;\nCONNECT " + sqlLiteral(database) + " USER " +
                                 sqlLiteral(testing_support::kTestUser) + " PASSWORD " +
                                 sqlLiteral(testing_support::kTestPassword) + ";\n" + sql + ";\n");
    std::vector<std::string> rows;
    std::string word;
    // The extra newline ends the last word even when the output stops without a blank, so the
    // final row is not lost.
    for (const char c : output + "\n") {
        // Every run of blanks separates words, and empty words are dropped, so blank lines and
        // padding in the output add no rows. This works only for queries whose rows are a single
        // value without blanks.
        if (c == ' ' || c == '\n' || c == '\r' || c == '\t') {
            if (!word.empty()) {
                rows.push_back(word);
            }
            word.clear();
        } else {
            word += c;
        }
    }
    return rows;
}

// Records the texts a label showed each time it was painted.
class PaintRecorder : public QObject {
public:
    // Qt drops an event filter when either object is destroyed, so the recorder may outlive the
    // label, as it does in the run test once the form is reset. It does not own the label.
    explicit PaintRecorder(QLabel* label) : label_(label) { label->installEventFilter(this); }
    std::vector<QString> texts;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Repaints of an unchanged text are recorded once: paints showing 1, 1, 2 give the list 1,
        // 2. A text that is replaced before any paint leaves no trace, which is how a missing
        // repaint shows up.
        if (watched == label_ && event->type() == QEvent::Paint &&
            (texts.empty() || texts.back() != label_->text())) {
            texts.push_back(label_->text());
        }
        // False passes the event on to the label; returning true would swallow the paint and the
        // text would not be drawn.
        return false;
    }

private:
    QLabel* label_;
};

// The names in a folder; none when it does not exist.
std::set<std::filesystem::path> folderEntries(const std::filesystem::path& folder) {
    std::set<std::filesystem::path> names;
    std::error_code error;
    // With the error code argument, opening a folder that does not exist yields an empty range
    // instead of throwing. Only file names are kept, sorted by the set, so two snapshots of a
    // folder can be compared directly.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        names.insert(entry.path().filename());
    }
    return names;
}

// Common ground of the tests: one temporary practice folder, at most one window at a time, and the
// scripted dialogs that stand in for message boxes and file dialogs. A test queues answers in
// dialogs(), acts on the controls, then reads the recorded calls. The dialogs object is shared
// between tests, so it is reset on both sides of each one.
class MainWindow : public testing::Test {
protected:
    void SetUp() override { dialogs().reset(); }
    // The window goes first, while the dialogs' script is still in place. An answer left in a
    // queue means that a dialog the test counted on did not appear, so it fails the test; the
    // check has to come before the reset that would clear the queues.
    void TearDown() override {
        form.reset();
        EXPECT_TRUE(dialogs().confirmAnswers.empty()) << "a confirmation was not asked";
        EXPECT_TRUE(dialogs().fileAnswers.empty()) << "a file dialog was not shown";
        dialogs().reset();
    }

    // Creates the window on first use, so a test can prepare databases beforehand, or call
    // form.reset() and get a new window from the next call. References taken earlier dangle after
    // such a reset.
    TForm1& window() {
        if (!form) {
            form = std::make_unique<TForm1>(dialogs(), practice.folder());
        }
        return *form;
    }

    // Types both paths and presses "Apri Database".
    void openFromWindow(const std::string& patients, const std::string& config) {
        typeInto(window().Edit1, qt(patients));
        typeInto(window().Edit4, qt(config));
        click(window().SpeedButton2);
    }

    // Goes through window(), so calling it after form.reset() would quietly create a new window
    // with an empty list instead of showing the old one's.
    const renumbering::AgendaTables& agendaTables() {
        return TForm1TestAccess::agendaTables(window());
    }

    // The texts of the error boxes in the dialogs' record, as a copy. Clearing or resetting the
    // dialogs starts the list again, which tests do to look at one action alone.
    std::vector<QString> errors() const { return dialogs().texts("error"); }

    // Declared before the form so that it is destroyed after it: the window must let go of the
    // database files before their folder goes.
    PracticeFolder practice;
    std::unique_ptr<TForm1> form;
};

TEST_F(MainWindow, StartsWithThePanelHiddenNothingOpenAndTheFocusInTheFirstPath) {
    TForm1& w = window();
    showWindow(w);

    EXPECT_EQ(w.windowTitle(), QStringLiteral("FIX CODICE PERSONALE"));
    EXPECT_TRUE(w.Panel1->isHidden());
    EXPECT_FALSE(w.Panel1->isEnabled());
    EXPECT_TRUE(w.CheckBox1->isChecked());
    EXPECT_EQ(w.Edit1->text(), kDefaultPatients);
    EXPECT_EQ(w.Edit4->text(), kDefaultConfig);
    EXPECT_EQ(w.focusWidget(), w.Edit1);
    EXPECT_EQ(w.Edit1->selectedText(), kDefaultPatients);
    EXPECT_EQ(w.Label3->text(), QStringLiteral("Ultimo Numero utilizzato:"));

    // The path fields are separate from the edit boxes: they hold the last file chosen through a
    // dialog, and only start out with the same texts.
    EXPECT_EQ(TForm1TestAccess::patientsDbPath(w), kDefaultPatients);
    EXPECT_EQ(TForm1TestAccess::configDbPath(w), kDefaultConfig);
    EXPECT_TRUE(agendaTables().empty());
    EXPECT_FALSE(w.IBDatabase1.connected());
    EXPECT_FALSE(w.IBDatabaseConfig.connected());
    EXPECT_FALSE(w.IBTransaction1.active());
    EXPECT_FALSE(w.IBTransactionConfig.active());
    EXPECT_EQ(qt(w.IBDatabase1.databaseName()), kDefaultPatients);
    EXPECT_EQ(qt(w.IBDatabaseConfig.databaseName()), kDefaultConfig);
    // The two sides differ: the patients database uses dialect 1 and the configuration database
    // dialect 3. The tests pass the same numbers when they create or query these files.
    EXPECT_EQ(w.IBDatabase1.requestedDialect(), 1);
    EXPECT_EQ(w.IBDatabaseConfig.requestedDialect(), 3);
    EXPECT_EQ(w.IBDatabase1.params(), testing_support::testCredentials());
    EXPECT_EQ(w.IBDatabaseConfig.params(), testing_support::testCredentials());
    EXPECT_EQ(w.IBDataSet1.name(), "IBDataSet1");
    EXPECT_EQ(w.IBDataSet1.selectSql(), db::patientSelectSql());
    EXPECT_EQ(w.IBDataSet1.modifySql(), db::patientModifySql());
    EXPECT_EQ(w.IBDataSetCategorie.name(), "IBDataSetCategorie");
    EXPECT_EQ(w.IBDataSetCategorie.selectSql(), db::kSettingsSelectSql);
    // Addresses are compared because the statement object must work on the configuration side
    // itself, not on an equal-looking connection or on the patients side.
    EXPECT_EQ(&w.IBSQL1.connection(), &w.IBDatabaseConfig);
    EXPECT_EQ(&w.IBSQL1.transaction(), &w.IBTransactionConfig);
    EXPECT_TRUE(dialogs().calls.empty());
}

TEST_F(MainWindow, ControlsHaveTheirTextsTagsTipsFontAndIcon) {
    TForm1& w = window();
    struct SpeedButton {
        QToolButton* button;
        const char* text;
        QVariant tag;
        const char* tip;
    };
    // "Apri Database" carries no tag, and Qt returns an invalid QVariant for a property that was
    // not set, which equals the empty one in the table. The tags 1 and 2 belong to the two file
    // choosers.
    for (const SpeedButton& b : {SpeedButton{w.SpeedButton1, "...", 1, "Scegli Database"},
                                 SpeedButton{w.SpeedButton2, "Apri Database", {}, ""},
                                 SpeedButton{w.SpeedButton3, "...", 2, "Scegli Database"}}) {
        SCOPED_TRACE(b.button->objectName().toStdString());
        EXPECT_EQ(b.button->text(), QString::fromLatin1(b.text));
        EXPECT_EQ(b.button->property("Tag"), b.tag);
        EXPECT_EQ(b.button->toolTip(), QString::fromLatin1(b.tip));
        EXPECT_EQ(b.button->focusPolicy(), Qt::NoFocus);
    }
    EXPECT_EQ(w.Label1->text(), QStringLiteral("File Database Pazienti"));
    EXPECT_EQ(w.Label2->text(), QStringLiteral("File Database Config"));
    EXPECT_EQ(w.Button2->text(), QStringLiteral("Esegui"));
    EXPECT_EQ(w.CheckBox1->text(), QStringLiteral("Aggiorna Appuntamenti"));
    // Not the window's default button, but a focused "Esegui" takes Enter.
    EXPECT_FALSE(w.Button2->isDefault());
    EXPECT_TRUE(w.Button2->autoDefault());
    for (QWidget* other : std::initializer_list<QWidget*>{w.Edit1, w.Edit4, w.Button2, w.CheckBox1,
                                                          w.Label1, w.Label2, w.Label3}) {
        EXPECT_TRUE(other->toolTip().isEmpty()) << other->objectName().toStdString();
    }
    // Qt's line edit stops at 32767 characters by default, so this shows that the limit was lifted
    // on purpose and that a long path is not cut.
    EXPECT_EQ(w.Edit1->maxLength(), INT_MAX);
    EXPECT_EQ(w.Edit4->maxLength(), INT_MAX);
    // The panel stands out as a raised panel: an edge one pixel wide, lighter than its
    // inside at the top and left, darker at the bottom and right.
    const QImage panel = w.Panel1->grab().toImage();
    // The pixel positions below assume one image pixel per widget unit. On a scaled display the
    // grabbed image would be larger and the checks would look at the wrong places, so the test
    // stops here.
    ASSERT_EQ(panel.size(), w.Panel1->size());
    const int right = panel.width() - 1;
    const int bottom = panel.height() - 1;
    // The first pixel within a one-pixel edge, taken as the reference. The edges are compared by
    // lightness relative to it, so the test does not depend on the palette's actual colours.
    const QRgb inside = panel.pixel(1, 1);
    const auto lightness = [&panel](int x, int y) { return QColor(panel.pixel(x, y)).lightness(); };
    EXPECT_GT(lightness(right / 2, 0), QColor(inside).lightness());
    EXPECT_GT(lightness(0, bottom / 2), QColor(inside).lightness());
    EXPECT_LT(lightness(right / 2, bottom), QColor(inside).lightness());
    EXPECT_LT(lightness(right, bottom / 2), QColor(inside).lightness());
    // Points one pixel in from the left, bottom and right edges, and in the top right corner. At
    // the design size of 463 x 41, right is 462 and bottom 40, so the first point is (1, 20) and
    // the second (231, 39). A frame two pixels wide would colour them differently.
    for (const QPoint& within : {QPoint(1, bottom / 2), QPoint(right / 2, bottom - 1),
                                 QPoint(right - 1, bottom / 2), QPoint(right - 1, 1)}) {
        EXPECT_EQ(panel.pixel(within), inside) << within.x() << "," << within.y();
    }

    // "MS Sans Serif" 11 pixels where installed, else a sans-serif face, narrow first.
    QString expectedFamily;
    // The first installed name wins, as later ones are skipped once the family is set. With none
    // of them installed the expected name stays empty, and only the size and the use of one family
    // throughout are checked.
    for (const char* preferred :
         {"MS Sans Serif", "Microsoft Sans Serif", "DejaVu Sans Condensed"}) {
        if (expectedFamily.isEmpty() && QFontDatabase::hasFamily(QString::fromLatin1(preferred))) {
            expectedFamily = QString::fromLatin1(preferred);
        }
    }
    const QString family = QFontInfo(w.font()).family();
    if (!expectedFamily.isEmpty()) {
        EXPECT_EQ(family, expectedFamily);
    }
    // The search descends into the panel, so its controls are checked too. "Esegui" must be the
    // only bold one.
    for (QWidget* control : w.findChildren<QWidget*>()) {
        SCOPED_TRACE(control->objectName().toStdString());
        EXPECT_EQ(QFontInfo(control->font()).pixelSize(), 11);
        EXPECT_EQ(QFontInfo(control->font()).family(), family);
        EXPECT_EQ(control->font().bold(), control == w.Button2);
    }

    // One 32 x 32 image in 16 colours.
    QFile file(QStringLiteral(":/MAINICON"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray ico = file.readAll();
    // An icon file starts with a 6-byte header followed by a 16-byte entry for each image, 22
    // bytes for one image. The test stops on a shorter file because the bytes read below would lie
    // outside it.
    ASSERT_GE(ico.size(), 22);
    EXPECT_EQ(ico.mid(0, 6), QByteArray("\0\0\1\0\1\0", 6));  // an icon of one image
    EXPECT_EQ(static_cast<unsigned char>(ico[6]), 32U);
    EXPECT_EQ(static_cast<unsigned char>(ico[7]), 32U);
    EXPECT_EQ(static_cast<unsigned char>(ico[8]), 16U);
    EXPECT_EQ(static_cast<unsigned char>(ico[12]), 4U);  // bits per pixel
    const QImage icon = QImage::fromData(ico);
    EXPECT_EQ(icon.size(), QSize(32, 32));
    std::set<QRgb> colours;
    for (int y = 0; y < icon.height(); ++y) {
        for (int x = 0; x < icon.width(); ++x) {
            colours.insert(icon.pixel(x, y));
        }
    }
    EXPECT_LE(colours.size(), 17U);  // 16 colours and transparent
    // Rules out an image that decodes to a blank or nearly blank square, which the upper limit
    // alone would accept.
    EXPECT_GT(colours.size(), 2U);
    EXPECT_FALSE(w.windowIcon().isNull());
    EXPECT_TRUE(w.windowIcon().availableSizes().contains(QSize(32, 32)));
}

TEST_F(MainWindow, TabGoesThroughTheEditBoxesAndThePanelNeverTheSpeedButtons) {
    TForm1& w = window();
    showWindow(w);
    // Calls the connect handler directly to show the panel without opening a database. While
    // hidden or disabled, the panel's controls would be left out of the Tab order.
    w.IBDatabase1AfterConnect(w.IBDatabase1);
    ASSERT_TRUE(w.Panel1->isVisible());
    std::vector<QWidget*> order;
    // The focus starts in Edit1, so four presses make a full circle: the last one must come back
    // to where it began.
    for (int i = 0; i < 4; ++i) {
        pressKey(w.focusWidget(), Qt::Key_Tab);
        order.push_back(w.focusWidget());
    }
    EXPECT_EQ(order, (std::vector<QWidget*>{w.Edit4, w.Button2, w.CheckBox1, w.Edit1}));
    // Taking the focus by Tab selects the whole text.
    EXPECT_EQ(w.Edit1->selectedText(), w.Edit1->text());
}

TEST_F(MainWindow, FocusedEseguiTakesReturnEnterAndSpaceAndNoOtherControlPassesEnterOn) {
    TForm1& w = window();
    showWindow(w);
    w.IBDatabase1AfterConnect(w.IBDatabase1);
    ASSERT_TRUE(w.Panel1->isVisible());
    struct Key {
        const char* name;
        int key;
        Qt::KeyboardModifiers modifiers;
    };
    for (const Key& k : {Key{"Return", Qt::Key_Return, Qt::NoModifier},
                         Key{"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier},
                         Key{"Space", Qt::Key_Space, Qt::NoModifier}}) {
        SCOPED_TRACE(k.name);
        // A clean record for each key, so the single confirmation expected below can only come
        // from this press.
        dialogs().reset();
        // Each round starts from the first edit box, so that two Tabs reach "Esegui" through the
        // keyboard as an operator would, rather than by setting the focus on the button.
        w.Edit1->setFocus(Qt::OtherFocusReason);
        pressKey(w.focusWidget(), Qt::Key_Tab);
        pressKey(w.focusWidget(), Qt::Key_Tab);
        ASSERT_EQ(w.focusWidget(), w.Button2);
        // Answered No: the run asks first and changes nothing.
        dialogs().confirmAnswers = {false};
        // A real space key event also carries its character, while the Enter keys are sent here
        // with an empty text. Keypad Enter is a different key code from Return and has its own
        // modifier, hence its own case.
        pressKey(w.Button2, k.key, k.modifiers, k.key == Qt::Key_Space ? QStringLiteral(" ") : "");
        EXPECT_EQ(dialogs().texts("confirm"),
                  std::vector<QString>{QStringLiteral("Avviare la conversione?")});
    }
    dialogs().reset();
    for (QWidget* other : {static_cast<QWidget*>(w.Edit1), static_cast<QWidget*>(w.Edit4),
                           static_cast<QWidget*>(w.CheckBox1)}) {
        // None of these controls may hand Return on to "Esegui": no dialog may appear, and the
        // check box must not change its state either.
        other->setFocus(Qt::OtherFocusReason);
        pressKey(other, Qt::Key_Return);
    }
    EXPECT_TRUE(dialogs().calls.empty());
    EXPECT_TRUE(w.CheckBox1->isChecked());
}

TEST_F(MainWindow, AFailingHandlerShowsItsErrorOnceWhereTheOperatorActedAndTheWindowGoesOn) {
    const std::string patients = practice.patients("Pazienti.fdb", kPatientRows);
    const std::string config = practice.database("Agenda.fdb", configSql(), 3);
    const std::string missing = practice.dir.file("Manca.fdb").string();
    // Makes the next dialogs of one kind throw from inside the window's handler. The hook outlives
    // this call, so it holds its own copies of the kind and the function; capturing them by
    // reference would leave it dangling.
    const auto failAt = [](const std::string& kind, const std::function<void()>& fail) {
        dialogs().onCall = [kind, fail](const window_testing::ScriptedDialogs::Call& call) {
            if (call.kind == kind) {
                fail();
            }
        };
    };
    // One way for a handler to fail. The prepare function brings the window to the point just
    // before the press, and calls lists the kinds of dialog expected from that press, in order.
    struct Case {
        const char* name;
        std::function<QAbstractButton*(TForm1&)> prepare;  // returns the button to press
        std::vector<std::string> calls;
        QString error;  // part of the one error box, if any
    };
    const std::vector<Case> cases = {
        {"Apri Database on a missing file",
         [&](TForm1& w) {
             typeInto(w.Edit1, qt(missing));
             return w.SpeedButton2;
         },
         {"error"},
         QStringLiteral("Manca.fdb")},
        {"patients file dialog fails",
         [&](TForm1& w) {
             // Thrown without a full stop but expected with one below: the error box must end its
             // text as a sentence.
             failAt("file", [] { throw std::runtime_error("Dialogo non disponibile"); });
             return w.SpeedButton1;
         },
         {"file", "error"},
         QStringLiteral("Dialogo non disponibile.")},
        {"configuration file dialog fails",
         [&](TForm1& w) {
             failAt("file", [] { throw db::DatabaseError::client("Database name is missing"); });
             return w.SpeedButton3;
         },
         {"file", "error"},
         QStringLiteral("Database name is missing.")},
        {"Esegui aborted silently at the confirmation",
         [&](TForm1& w) {
             openFromWindow(patients, config);
             dialogs().reset();
             // An abort of this type must end the run without an error box, so the confirmation is
             // the only call expected.
             failAt("confirm", [] { throw SilentAbort(); });
             return w.Button2;
         },
         {"confirm"},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new window per case, so a connection or hook left by one failure cannot influence the
        // next.
        form.reset();
        dialogs().reset();
        TForm1& w = window();
        showWindow(w);
        QAbstractButton* button = c.prepare(w);
        // Pressed outside the application's event dispatch: an error that left the
        // handler would reach this test instead of the last resort.
        EXPECT_NO_THROW(button->click());
        std::vector<std::string> kinds;
        for (const auto& call : dialogs().calls) {
            kinds.push_back(call.kind);
        }
        EXPECT_EQ(kinds, c.calls);
        // The comparison of kinds above does not stop the test, so the number of errors is checked
        // again before front() is used; with no error box the list would be empty.
        if (!c.error.isEmpty() && errors().size() == 1U) {
            EXPECT_TRUE(errors().front().contains(c.error)) << errors().front().toStdString();
            EXPECT_EQ(dialogs().calls.back().title, QStringLiteral("window_tests"));
        }

        // This must also remove the throwing hook, or the confirmation further down would fail a
        // second time. What follows shows that the same window still opens both files and still
        // asks before a run.
        dialogs().reset();
        openFromWindow(patients, config);
        EXPECT_TRUE(errors().empty());
        EXPECT_TRUE(w.IBDataSet1.active());
        EXPECT_EQ(agendaTables().names(), kTables);
        dialogs().confirmAnswers = {false};
        click(w.Button2);
        EXPECT_EQ(dialogs().texts("confirm").size(), 1U);
    }
    // The databases are read only after the window has let go of them. Each press of "Esegui" was
    // aborted or answered No, so the badges must be the original ones after all the cases.
    form.reset();
    EXPECT_EQ(testing_support::queryRows(patients, kBadgesSql, 1), kBadgesBefore);
}

TEST_F(MainWindow, ControlsStandWhereDesignedAndFollowTheWindowSize) {
    TForm1& w = window();
    w.IBDatabase1AfterConnect(w.IBDatabase1);
    showWindow(w);
    EXPECT_EQ(w.pos(), QPoint(556, 260));
    EXPECT_EQ(w.size(), QSize(463, 165));

    // Left, top, width, height; for each resize, how it moves (dx multiplies the
    // change in width, dy the change in height) and grows.
    struct Placement {
        QWidget* control;
        QRect design;
        bool movesRight;
        bool widens;
        bool docked;
    };
    const std::vector<Placement> placements = {
        {w.Label1, {8, 8, 105, 13}, false, false, false},
        {w.SpeedButton1, {352, 24, 23, 22}, true, false, false},
        {w.SpeedButton2, {7, 88, 77, 26}, true, false, false},
        {w.Label2, {8, 48, 98, 13}, false, false, false},
        {w.SpeedButton3, {352, 65, 23, 22}, true, false, false},
        {w.Edit1, {8, 24, 345, 21}, false, true, false},
        {w.Edit4, {8, 64, 345, 21}, false, true, false},
        {w.Panel1, {0, 124, 463, 41}, false, true, true},
        {w.Label3, {288, 16, 115, 13}, false, false, false},
        {w.Button2, {7, 13, 129, 25}, false, false, false},
        {w.CheckBox1, {144, 16, 137, 17}, false, false, false},
    };
    // Grows, shrinks below the design size, then returns to it, so that rounding or drift
    // accumulated on the way would show. At 563 x 215, dx is 100 and dy 50: SpeedButton1 moves
    // from x 352 to 452, Edit1 widens from 345 to 445 and the panel's top goes from 124 to 174. At
    // 413 x 140 the same values are 302, 295 and 99.
    for (const QSize size : {QSize(463, 165), QSize(563, 215), QSize(413, 140), QSize(463, 165)}) {
        w.resize(size);
        QCoreApplication::processEvents();
        ASSERT_EQ(w.size(), size);
        const int dx = size.width() - 463;
        const int dy = size.height() - 165;
        for (const Placement& p : placements) {
            SCOPED_TRACE(p.control->objectName().toStdString() + " at " +
                         std::to_string(size.width()) + "x" + std::to_string(size.height()));
            // Horizontal and vertical moves are separate rules: only the docked panel follows the
            // height, and the widening controls keep their left edge.
            QRect expected = p.design.translated(p.movesRight ? dx : 0, p.docked ? dy : 0);
            expected.setWidth(p.design.width() + (p.widens ? dx : 0));
            if (qobject_cast<QLabel*>(p.control) != nullptr) {
                // Labels size themselves to their text.
                expected.setSize(p.control->sizeHint());
            }
            if (p.control == w.CheckBox1) {
                // Its text is not cut short in a wider substitute face.
                expected.setWidth(std::max(137, p.control->sizeHint().width()));
            }
            EXPECT_EQ(p.control->geometry(), expected);
        }
    }
}

TEST_F(MainWindow, PanelFollowsTheLastNotificationOfEitherConnection) {
    const std::string patients = practice.patients("Pazienti.fdb", kPatientRows);
    const std::string config = practice.database("Agenda.fdb", configSql(), 3);
    TForm1& w = window();
    // The connections are named and switched directly, without the opening sequence, so that each
    // step raises at most the one notification under test.
    w.IBDatabase1.setDatabaseName(patients);
    w.IBDatabaseConfig.setDatabaseName(config);

    struct Step {
        const char* what;
        std::function<void()> act;
        bool shown;
    };
    // The steps build on each other and their order matters. After the configuration side
    // disconnects the panel is hidden although the patients side is open, and connecting the
    // patients side again brings it back no more, because an open connection sends no
    // notification. The direct handler calls show the same from the other side: the panel changes
    // though no connection did.
    const std::vector<Step> steps = {
        {"patients connect", [&] { w.IBDatabase1.setConnected(true); }, true},
        {"config connect", [&] { w.IBDatabaseConfig.setConnected(true); }, true},
        {"config disconnect while patients stay open",
         [&] { w.IBDatabaseConfig.setConnected(false); }, false},
        {"patients connect again raises nothing", [&] { w.IBDatabase1.setConnected(true); }, false},
        {"a failed connect raises nothing",
         [&] {
             w.IBDatabaseConfig.setDatabaseName(practice.dir.file("Manca.fdb").string());
             EXPECT_THROW(w.IBDatabaseConfig.setConnected(true), db::DatabaseError);
         },
         false},
        {"config connect",
         [&] {
             w.IBDatabaseConfig.setDatabaseName(config);
             w.IBDatabaseConfig.setConnected(true);
         },
         true},
        {"a notification from the patients side",
         [&] { w.IBDatabase1AfterDisconnect(w.IBDatabase1); }, false},
        {"and one from the config side", [&] { w.IBDatabase1AfterConnect(w.IBDatabaseConfig); },
         true},
        {"patients disconnect", [&] { w.IBDatabase1.setConnected(false); }, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        // The window itself is not shown in this test, so isVisible() would be false throughout.
        // isVisibleTo() asks whether the panel would appear if the window did.
        EXPECT_EQ(w.Panel1->isVisibleTo(&w), step.shown);
        EXPECT_EQ(w.Panel1->isEnabled(), step.shown);
    }
}

TEST_F(MainWindow, RunsTheWholeRoadFromTheWindow) {
    const std::string patients = practice.patients("Pazienti.fdb", kPatientRows);
    const std::string config = practice.database("Agenda.fdb", configSql(), 3);
    // The window's folder stands for the executable's, which is read-only when installed.
    const std::set<std::filesystem::path> programFolder = folderEntries(practice.dir.path());
    const std::filesystem::path userData = platform::userDataFolder();
    const std::set<std::filesystem::path> reportsBefore = folderEntries(userData);
    TForm1& w = window();
    showWindow(w);

    openFromWindow(patients, config);
    ASSERT_TRUE(errors().empty()) << errors().front().toStdString();
    EXPECT_TRUE(w.Panel1->isVisible());
    EXPECT_TRUE(w.Panel1->isEnabled());
    EXPECT_TRUE(w.IBDataSet1.active());
    EXPECT_TRUE(w.IBDataSetCategorie.active());
    EXPECT_EQ(agendaTables().names(), kTables);
    EXPECT_TRUE(agendaTables().belongsTo(w.IBDatabaseConfig));
    EXPECT_FALSE(QFileInfo::exists(practice.folder() + QStringLiteral("/Lista.ini")));
    // What was typed is opened as it stands; the path fields keep the last choice.
    EXPECT_EQ(w.Edit1->text(), qt(patients));
    EXPECT_EQ(w.IBDatabase1.databaseName(), patients);
    EXPECT_EQ(w.IBDatabaseConfig.databaseName(), config);
    EXPECT_EQ(TForm1TestAccess::patientsDbPath(w), kDefaultPatients);
    EXPECT_EQ(TForm1TestAccess::configDbPath(w), kDefaultConfig);

    // A paint still pending from the opening (the panel shown) is not the run's.
    QCoreApplication::processEvents();
    // Installed only after the pending events are handled, so the first text recorded is the first
    // number of the run and not the label's resting text.
    PaintRecorder painted(w.Label3);
    QString labelAtEnd;
    dialogs().confirmAnswers = {true};
    // Reads the label while the closing message is up, which shows that the last number was
    // already in place when the operator was told of the end.
    dialogs().onCall = [&](const window_testing::ScriptedDialogs::Call& call) {
        if (call.kind == "message") {
            labelAtEnd = w.Label3->text();
        }
    };
    click(w.Button2);

    // Exactly a confirmation and a message. If the run failed instead, the text of its error box
    // goes into the failure output.
    ASSERT_EQ(dialogs().calls.size(), 2U)
        << "first error: " << (errors().empty() ? "" : errors().front().toStdString());
    EXPECT_EQ(dialogs().calls[0].kind, "confirm");
    EXPECT_EQ(dialogs().calls[0].text, QStringLiteral("Avviare la conversione?"));
    EXPECT_EQ(dialogs().calls[1].kind, "message");
    EXPECT_EQ(dialogs().calls[1].title, QStringLiteral("window_tests"));
    // "Finito!" first, then the report's path (checked below, once it is known).
    const QString endText = dialogs().calls[1].text;
    EXPECT_TRUE(endText.startsWith(QStringLiteral("Finito!\r\n"))) << endText.toStdString();
    EXPECT_EQ(labelAtEnd, QStringLiteral("Ultimo Numero utilizzato: 3"));
    // Each number was on screen before the next record was read.
    EXPECT_EQ(painted.texts, (std::vector<QString>{QStringLiteral("Ultimo Numero utilizzato: 1"),
                                                   QStringLiteral("Ultimo Numero utilizzato: 2"),
                                                   QStringLiteral("Ultimo Numero utilizzato: 3")}));
    EXPECT_EQ(w.Label3->size(), w.Label3->sizeHint());

    // The window lets go of both files when it goes, with everything committed.
    form.reset();
    // The patients took 1, 2 and 3 in key order from 105, 7 and 33, and the appointments follow
    // the same mapping in both tables: 33 became 3 and 7 became 2. The supplier's 7 and the
    // unknown 999 stay. Reading through another process also shows that the changes were
    // committed, not just visible to the window.
    EXPECT_EQ(rowsReadByIsql(patients, kBadgesSql),
              (std::vector<std::string>{"1:1", "2:2", "3:3", "4:7"}));
    EXPECT_EQ(rowsReadByIsql(config, appointmentsSql("AGENDA")),
              (std::vector<std::string>{"1:1", "2:2", "3:3", "4:999"}));
    EXPECT_EQ(rowsReadByIsql(config, appointmentsSql("AGENDA_STUDIO2")),
              (std::vector<std::string>{"1:3", "2:2"}));
    // The report went to the user's data folder, nothing beside the program.
    EXPECT_EQ(folderEntries(practice.dir.path()), programFolder);
    // The user's data folder may hold reports of earlier runs, so their names are taken out and
    // only the files of this run remain.
    std::set<std::filesystem::path> reportsAfter = folderEntries(userData);
    for (const std::filesystem::path& earlier : reportsBefore) {
        reportsAfter.erase(earlier);
    }
    // The report, and beside it, under its name, what an undo of the run needs.
    ASSERT_EQ(reportsAfter.size(), 2U);
    EXPECT_EQ(reportsAfter.begin()->extension(), ".annulla");
    EXPECT_EQ(std::next(reportsAfter.begin())->extension(), ".csv");
    EXPECT_EQ(reportsAfter.begin()->stem(), std::next(reportsAfter.begin())->stem());
    EXPECT_EQ(endText,
              QString::fromStdString("Finito!\r\n\r\nResoconto: " +
                                     (userData / *std::next(reportsAfter.begin())).string()));
}

TEST_F(MainWindow, AnswerOtherThanYesChangesNothing) {
    const std::string patients = practice.patients("Pazienti.fdb", kPatientRows);
    const std::string config = practice.database("Agenda.fdb", configSql(), 3);
    TForm1& w = window();
    showWindow(w);
    openFromWindow(patients, config);
    ASSERT_TRUE(w.Panel1->isVisible());

    // No, Escape and closing the box all reach the window as "not Yes"; how the
    // platform's box gives that answer is checked with the box itself.
    dialogs().confirmAnswers = {false};
    click(w.Button2);
    ASSERT_EQ(dialogs().calls.size(), 1U);
    EXPECT_EQ(dialogs().calls[0].kind, "confirm");
    EXPECT_EQ(w.Label3->text(), QStringLiteral("Ultimo Numero utilizzato:"));

    form.reset();
    EXPECT_EQ(rowsReadByIsql(patients, kBadgesSql), kBadgesBefore);
    EXPECT_EQ(rowsReadByIsql(config, appointmentsSql("AGENDA")),
              (std::vector<std::string>{"1:105", "2:7", "3:33", "4:999"}));
}

// The opening sequence stopped at one of its steps, and what it leaves behind.
enum class PatientsFile { Good, EmptyName, WithoutAnagrafica };
// WithoutSettingsTable fails when the settings are opened; WithoutSettingsColumn gets past that
// and fails later, when the column is looked up.
enum class ConfigFile { Good, Missing, WithoutSettingsTable, WithoutSettingsColumn };

// One row of the failure table: which files are used, and the state each part of the window must
// be in after the failing press. The flags describe what is left behind, so with an earlier
// opening some of them may still reflect that one.
struct OpeningFailure {
    const char* name;
    bool openedBefore;  // a complete opening before the press that fails
    PatientsFile patients;
    ConfigFile config;
    const char* error;  // part of the error box text
    bool patientsOpen;
    bool registerOpen;
    bool configOpen;
    bool settingsOpen;
    // Tells whether the table list survives the failing press. Without an earlier opening there
    // was nothing to keep, so the list is expected empty whatever this says.
    bool listAsBefore;  // else empty
    bool panelShown;
};

// GoogleTest finds this by its name and argument types and uses it to print the parameter;
// otherwise a failure would show the struct as raw bytes.
void PrintTo(const OpeningFailure& c, std::ostream* out) {
    *out << c.name;
}

// Adds the table row as a parameter to the window fixture, so setup, teardown and helpers are
// shared with the plain tests.
class OpeningSequenceFailure : public MainWindow,
                               public testing::WithParamInterface<OpeningFailure> {};

TEST_P(OpeningSequenceFailure, StopsAtItsStepAndLeavesTheStatesOfTheTable) {
    const OpeningFailure& c = GetParam();
    const std::string patients = practice.patients("Pazienti.fdb", kPatientRows);
    const std::string config = practice.database("Agenda.fdb", configSql(), 3);
    // Starts as the good file and is replaced only when the case asks for it. The good files are
    // created in every case, because the earlier opening needs them and the end of the test checks
    // that they are unchanged.
    std::string failingPatients = patients;
    switch (c.patients) {
        case PatientsFile::Good:
            break;
        case PatientsFile::EmptyName:
            failingPatients.clear();
            break;
        case PatientsFile::WithoutAnagrafica:
            failingPatients = practice.database("Vuoto.fdb", "create table ALTRO (ID integer);", 1);
            break;
    }
    std::string failingConfig = config;
    switch (c.config) {
        case ConfigFile::Good:
            break;
        case ConfigFile::Missing:
            failingConfig = practice.dir.file("Manca.fdb").string();
            break;
        case ConfigFile::WithoutSettingsTable:
            failingConfig = practice.database("SenzaImpostazioni.fdb",
                                              window_testing::appointmentTableSql("AGENDA"), 3);
            break;
        case ConfigFile::WithoutSettingsColumn:
            // The settings text is present and valid but stands in a column named TESTO. The table
            // can therefore be read, and the opening stops only when the field IMPOSTAZIONI is
            // asked for.
            failingConfig = practice.database(
                "SenzaColonna.fdb",
                "create table IMPOSTAZIONI (ID integer, TESTO blob sub_type text);\n"
                "insert into IMPOSTAZIONI values (1, " +
                    sqlLiteral(settingsText({"Tabella1=AGENDA"})) + ");\n",
                3);
            break;
    }

    TForm1& w = window();
    showWindow(w);
    if (c.openedBefore) {
        openFromWindow(patients, config);
        ASSERT_TRUE(errors().empty()) << errors().front().toStdString();
        ASSERT_EQ(agendaTables().names(), kTables);
    }
    // The number of the current attachment, taken before the failing press. Comparing it
    // afterwards tells a connection left alone from one closed and opened again, which connected()
    // could not.
    const std::uint64_t configAttachment = w.IBDatabaseConfig.attachmentSerial();

    openFromWindow(failingPatients, failingConfig);
    ASSERT_EQ(errors().size(), 1U);
    EXPECT_EQ(dialogs().calls.back().title, QStringLiteral("window_tests"));
    const QString error = errors().front();
    EXPECT_TRUE(error.contains(QString::fromUtf8(c.error))) << error.toStdString();
    EXPECT_TRUE(error.endsWith(QLatin1Char('.'))) << error.toStdString();

    // The edit boxes keep what was typed, the path fields their first values.
    EXPECT_EQ(w.Edit1->text(), qt(failingPatients));
    EXPECT_EQ(w.Edit4->text(), qt(failingConfig));
    EXPECT_EQ(TForm1TestAccess::patientsDbPath(w), kDefaultPatients);
    EXPECT_EQ(TForm1TestAccess::configDbPath(w), kDefaultConfig);

    EXPECT_EQ(w.IBDatabase1.connected(), c.patientsOpen);
    EXPECT_EQ(w.IBDataSet1.active(), c.registerOpen);
    EXPECT_EQ(w.IBDatabaseConfig.connected(), c.configOpen);
    EXPECT_EQ(w.IBDataSetCategorie.active(), c.settingsOpen);
    // The patients side is opened first, so when it fails the configuration side must still be on
    // the attachment of the earlier opening.
    if (c.patients != PatientsFile::Good && c.openedBefore) {
        EXPECT_EQ(w.IBDatabaseConfig.attachmentSerial(), configAttachment)
            << "the configuration side was touched";
    }
    EXPECT_EQ(agendaTables().names(),
              c.listAsBefore && c.openedBefore ? kTables : std::vector<std::string>{});
    EXPECT_EQ(w.Panel1->isVisible(), c.panelShown);
    EXPECT_EQ(w.Panel1->isEnabled(), c.panelShown);
    EXPECT_FALSE(QFileInfo::exists(practice.folder() + QStringLiteral("/Lista.ini")));

    // "Esegui" after the stop: refused with an error before anything changes; with the
    // panel hidden it cannot be pressed at all.
    dialogs().calls.clear();
    // An answer is queued only where a question is expected. With the panel hidden the press does
    // nothing, and the unused answer would make TearDown fail the test.
    if (c.panelShown) {
        dialogs().confirmAnswers = {true};
    }
    click(w.Button2);
    if (c.panelShown) {
        ASSERT_EQ(dialogs().calls.size(), 2U);
        EXPECT_EQ(dialogs().calls[0].kind, "confirm");
        EXPECT_EQ(dialogs().calls[1].kind, "error");
    } else {
        EXPECT_TRUE(dialogs().calls.empty());
    }
    EXPECT_EQ(w.Label3->text(), QStringLiteral("Ultimo Numero utilizzato:"));

    form.reset();
    EXPECT_EQ(testing_support::queryRows(patients, kBadgesSql, 1), kBadgesBefore);
    EXPECT_EQ(testing_support::queryRows(config, appointmentsSql("AGENDA"), 3),
              (std::vector<std::string>{"1:105", "2:7", "3:33", "4:999"}));
}

// The panel column follows the last notification. With the configuration file missing on a first
// opening, the last one is the patients side connecting, so the panel is shown; after an earlier
// opening, the configuration side disconnects later and hides it. Each name becomes part of the
// test's name, so it must be unique and use only letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Steps, OpeningSequenceFailure,
    testing::Values(
        OpeningFailure{"Step4EmptyPatientsName", true, PatientsFile::EmptyName, ConfigFile::Good,
                       "Database name is missing.", false, false, true, true, true, false},
        OpeningFailure{"Step5RegisterWithoutTable", false, PatientsFile::WithoutAnagrafica,
                       ConfigFile::Good, "ANAGRAFICA", true, false, false, false, true, true},
        OpeningFailure{"Step9ConfigMissing", false, PatientsFile::Good, ConfigFile::Missing,
                       "Manca.fdb", true, true, false, false, true, true},
        OpeningFailure{"Step9ConfigMissingAfterAnOpening", true, PatientsFile::Good,
                       ConfigFile::Missing, "Manca.fdb", true, true, false, false, true, false},
        OpeningFailure{"Step10SettingsWithoutTable", true, PatientsFile::Good,
                       ConfigFile::WithoutSettingsTable, "IMPOSTAZIONI", true, true, true, false,
                       true, true},
        OpeningFailure{"Step11SettingsWithoutColumn", true, PatientsFile::Good,
                       ConfigFile::WithoutSettingsColumn,
                       "IBDataSetCategorie: Field 'IMPOSTAZIONI' not found.", true, true, true,
                       true, false, true}),
    [](const testing::TestParamInfo<OpeningFailure>& caseInfo) { return caseInfo.param.name; });

TEST_F(MainWindow, ChoosingAFileClosesBothSidesAndSetsOnlyItsOwn) {
    const std::string patients = practice.patients("Pazienti.fdb", kPatientRows);
    const std::string config = practice.database("Agenda.fdb", configSql(), 3);
    TForm1& w = window();
    showWindow(w);
    openFromWindow(patients, config);
    ASSERT_TRUE(errors().empty()) << errors().front().toStdString();
    dialogs().calls.clear();

    // The state while the dialog is up: both connections already closed.
    std::vector<bool> openDuringDialog;
    dialogs().onCall = [&](const window_testing::ScriptedDialogs::Call& call) {
        if (call.kind == "file") {
            // True if either side is still open, so one value per dialog covers both connections;
            // four dialogs must give four times false.
            openDuringDialog.push_back(w.IBDatabase1.connected() || w.IBDatabaseConfig.connected());
        }
    };
    const QString chosenPatients = practice.folder() + QStringLiteral("/Nuovo.fdb");
    const QString chosenConfig = practice.folder() + QStringLiteral("/sub/Altro.fdb");
    // Used up in the order of the clicks below: configuration cancelled, patients chosen,
    // configuration chosen, patients cancelled. An empty optional stands for a cancelled dialog.
    dialogs().fileAnswers = {std::nullopt, chosenPatients, chosenConfig, std::nullopt};

    // Cancelled on the configuration side: everything closed, nothing else changed.
    click(w.SpeedButton3);
    EXPECT_FALSE(w.Panel1->isVisible());
    EXPECT_EQ(w.Edit4->text(), qt(config));
    // The connection keeps its database name though it is closed, so "Apri Database" can still
    // open the same file after a cancelled choice.
    EXPECT_EQ(w.IBDatabaseConfig.databaseName(), config);
    EXPECT_EQ(TForm1TestAccess::configDbPath(w), kDefaultConfig);

    // Confirmed on the patients side, with a file that does not exist.
    click(w.SpeedButton1);
    EXPECT_EQ(w.Edit1->text(), chosenPatients);
    EXPECT_EQ(TForm1TestAccess::patientsDbPath(w), chosenPatients);
    EXPECT_EQ(qt(w.IBDatabase1.databaseName()), chosenPatients);
    EXPECT_FALSE(w.IBDataSet1.active());
    EXPECT_EQ(w.Edit4->text(), qt(config));

    // The other button proposes the file chosen last.
    click(w.SpeedButton3);
    EXPECT_EQ(w.Edit4->text(), chosenConfig);
    EXPECT_EQ(TForm1TestAccess::configDbPath(w), chosenConfig);
    EXPECT_EQ(qt(w.IBDatabaseConfig.databaseName()), chosenConfig);
    EXPECT_EQ(w.Edit1->text(), chosenPatients);

    // A path typed into the edit box does not move the dialog's folder.
    typeInto(w.Edit1, QStringLiteral("/altrove/Typed.fdb"));
    click(w.SpeedButton1);
    EXPECT_EQ(w.Edit1->text(), QStringLiteral("/altrove/Typed.fdb"));

    // Folder and proposed file of each dialog. The folder matches the path field of the side whose
    // button was pressed, while the file is the last one chosen on either side. So the third
    // dialog stays in the default folder but proposes Nuovo.fdb, and the fourth opens where
    // Nuovo.fdb was chosen but proposes Altro.fdb from its subfolder.
    const std::vector<std::pair<QString, QString>> expected = {
        {kDefaultFolder, QString()},
        {kDefaultFolder, QString()},
        {kDefaultFolder, chosenPatients},
        {practice.folder() + QLatin1Char('/'), chosenConfig},
    };
    std::vector<std::pair<QString, QString>> shown;
    for (const auto& call : dialogs().calls) {
        if (call.kind == "file") {
            shown.emplace_back(call.text, call.proposed);
        }
    }
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(openDuringDialog, std::vector<bool>(4, false));
    EXPECT_TRUE(errors().empty());
    EXPECT_FALSE(w.Panel1->isVisible());
    EXPECT_FALSE(w.IBDataSetCategorie.active());

    // The error for the file that does not exist comes with "Apri Database".
    click(w.SpeedButton2);
    // Neither file exists, yet there is one error only: the opening stops at the patients side and
    // does not go on to the configuration.
    EXPECT_EQ(errors().size(), 1U);
    EXPECT_FALSE(w.IBDatabase1.connected());
}

TEST_F(MainWindow, ClosingAsksNothingAndKeepsTheListForAWindowThatStays) {
    const std::string patients = practice.patients("Pazienti.fdb", kPatientRows);
    const std::string config = practice.database("Agenda.fdb", configSql(), 3);
    TForm1& w = window();
    showWindow(w);
    openFromWindow(patients, config);
    ASSERT_TRUE(errors().empty()) << errors().front().toStdString();

    // Closing hides the window but does not destroy it, as the fixture still owns it, so the
    // reference stays valid for the rest of the test.
    EXPECT_TRUE(w.close());
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(dialogs().calls.empty());
    EXPECT_EQ(agendaTables().names(), kTables);

    // The close was called off from outside: the window comes back and still works.
    showWindow(w);
    dialogs().confirmAnswers = {true};
    // Runs without pressing "Apri Database" again, so it depends on both connections and the table
    // list having survived the close.
    click(w.Button2);
    ASSERT_EQ(dialogs().texts("message").size(), 1U);
    EXPECT_TRUE(
        dialogs().texts("message").front().startsWith(QStringLiteral("Finito!\r\n\r\nResoconto: ")))
        << dialogs().texts("message").front().toStdString();
    form.reset();
    EXPECT_EQ(testing_support::queryRows(config, appointmentsSql("AGENDA"), 3),
              (std::vector<std::string>{"1:1", "2:2", "3:3", "4:999"}));
}

TEST_F(MainWindow, CreationFailsWithoutAUsableCredentialsSetting) {
    struct Case {
        const char* what;
        std::function<void(const std::filesystem::path&)> spoil;
    };
    const std::vector<Case> cases = {
        {"missing", [](const std::filesystem::path& file) { std::filesystem::remove(file); }},
        {"readable by others",
         [](const std::filesystem::path& file) {
             // Adds read permission for others and keeps the existing ones, so the file can still
             // be read by its owner and the extra permission alone must cause the refusal.
             std::filesystem::permissions(file, std::filesystem::perms::others_read,
                                          std::filesystem::perm_options::add);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a folder of its own, because its credentials file is spoiled for good.
        // The fixture's folder is left alone, and window() is not called.
        PracticeFolder folder;
        c.spoil(folder.dir.file(db::kCredentialsFileName));
        // The constructor itself must throw, leaving no half-built window, and must not show a
        // dialog: reporting the error is left to whoever creates the window.
        EXPECT_THROW(TForm1(dialogs(), folder.folder()), db::DatabaseError);
        EXPECT_TRUE(dialogs().calls.empty());
    }
}

}  // namespace
