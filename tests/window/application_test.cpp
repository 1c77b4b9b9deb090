// The application object's error dispatch, the boxes as the platform shows them, and
// the pure rules behind the title, the error text and the start-up report.

#include <QAbstractButton>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>

#include <stdexcept>

#include "database/database_error.h"
#include "window/startup_report.h"
#include "window_test_support.h"

namespace {

using window_testing::dialogs;
using window_testing::pressKey;

struct TitleCase {
    const char* fileName;
    const char* title;
};

// Googletest finds this by the argument's type and names a failing case by its file name instead
// of by the structure's bytes.
void PrintTo(const TitleCase& c, std::ostream* out) {
    *out << '"' << c.fileName << '"';
}

class ApplicationTitle : public testing::TestWithParam<TitleCase> {};

// "PROJECT1.TAR.GZ" is cut at its first full stop to "PROJECT1" and becomes "Project1". The first
// letter is left as it is, not raised: "mY.PROG.exe" gives "my".
TEST_P(ApplicationTitle, IsTheNameBeforeTheFirstFullStopWithTheRestInLowerCase) {
    EXPECT_EQ(applicationTitle(QString::fromUtf8(GetParam().fileName)),
              QString::fromUtf8(GetParam().title));
}

// The edges are a name that begins with the full stop, which leaves nothing, the empty name, a
// single letter, and accented capitals, which plain ASCII lowering would miss.
INSTANTIATE_TEST_SUITE_P(
    FileNames, ApplicationTitle,
    testing::Values(TitleCase{"RENUMBER.EXE", "Renumber"}, TitleCase{"Project1", "Project1"},
                    TitleCase{"Project1.exe", "Project1"}, TitleCase{"PROJECT1.TAR.GZ", "Project1"},
                    TitleCase{"project1", "project1"}, TitleCase{"mY.PROG.exe", "my"},
                    TitleCase{"ÀBÇD.EXE", "Àbçd"}, TitleCase{".hidden", ""}, TitleCase{"", ""},
                    TitleCase{"X", "X"}));

// Depends on the name of the test executable, as do the box title and the start-up report expected
// further down.
TEST(ApplicationTitle, OfTheRunningProgramComesFromItsExecutable) {
    EXPECT_EQ(applicationTitle(), QStringLiteral("window_tests"));
}

struct TextCase {
    const char* message;
    const char* shown;
};

// PrintToString escapes control characters, so a message with a line break stays readable on one
// line.
void PrintTo(const TextCase& c, std::ostream* out) {
    *out << testing::PrintToString(c.message);
}

class ErrorBoxText : public testing::TestWithParam<TextCase> {};

// The comparison is by character code, not by punctuation: '/' (0x2F) and letters come after '.'
// (0x2E) and get a full stop, while '!' (0x21), '"' (0x22), '-' (0x2D) and a line feed (0x0A) come
// before it and do not. Only the last character counts, so "Table unknown\r\nX" gets its full stop
// after the X.
TEST_P(ErrorBoxText, GetsAFullStopWhenTheLastCharacterSortsAboveIt) {
    EXPECT_EQ(errorBoxText(QString::fromUtf8(GetParam().message)),
              QString::fromUtf8(GetParam().shown));
}

INSTANTIATE_TEST_SUITE_P(
    Messages, ErrorBoxText,
    testing::Values(TextCase{"Database name is missing", "Database name is missing."},
                    TextCase{"Already ends.", "Already ends."}, TextCase{"", ""},
                    TextCase{"Bang!", "Bang!"}, TextCase{"(dash) -", "(dash) -"},
                    TextCase{"code 7", "code 7."}, TextCase{"path /", "path /."},
                    TextCase{"line\r\n", "line\r\n"}, TextCase{"quote\"", "quote\""},
                    TextCase{"perché", "perché."},
                    TextCase{"Table unknown\r\nX", "Table unknown\r\nX."}));

// A receiver whose event handler fails in the given way.
class FailingReceiver : public QObject {
public:
    // Each test must set this before it sends a user event, as calling an empty std::function
    // throws an error of its own.
    std::function<void()> fail;
    int events = 0;

protected:
    // Fails only on QEvent::User, which the tests send themselves; other events take the usual
    // path, so Qt's own traffic neither throws nor counts.
    bool event(QEvent* event) override {
        if (event->type() != QEvent::User) {
            return QObject::event(event);
        }
        // Counted before the failure, since a throw leaves the function at once and skips the
        // return of true.
        ++events;
        fail();
        return true;
    }
};

// sendEvent passes through the application object's notify, where the escaped error is caught and
// turned into a box. The second event, with another type of error, shows that dispatch still works
// after the first.
TEST(EventDispatch, ShowsAnEscapedErrorInTheErrorBoxAndGoesOn) {
    // The recorder of the dialogs is shared between tests, so calls left by an earlier one would
    // spoil the counts.
    dialogs().reset();
    FailingReceiver receiver;
    receiver.fail = [] { throw db::DatabaseError::client("Database name is missing"); };
    QEvent first(QEvent::User);
    // The receiver would have answered true; false shows that the throw cut its handler short.
    EXPECT_FALSE(QCoreApplication::sendEvent(&receiver, &first));
    receiver.fail = [] { throw std::runtime_error("Errore."); };
    QEvent second(QEvent::User);
    QCoreApplication::sendEvent(&receiver, &second);

    EXPECT_EQ(receiver.events, 2);
    // An assertion rather than an expectation, because the lines below index the two calls.
    ASSERT_EQ(dialogs().calls.size(), 2U);
    EXPECT_EQ(dialogs().calls[0].kind, "error");
    EXPECT_EQ(dialogs().calls[0].title, QStringLiteral("window_tests"));
    EXPECT_EQ(dialogs().calls[0].text, QStringLiteral("Database name is missing."));
    // This message already ends in a full stop and gets no second one.
    EXPECT_EQ(dialogs().calls[1].text, QStringLiteral("Errore."));
}

TEST(EventDispatch, ShowsNothingForASilentAbort) {
    dialogs().reset();
    FailingReceiver receiver;
    receiver.fail = [] { throw SilentAbort(); };
    QEvent event(QEvent::User);
    QCoreApplication::sendEvent(&receiver, &event);
    // Proves that the handler ran and threw, so the empty list of calls means silence and not an
    // event that never arrived.
    EXPECT_EQ(receiver.events, 1);
    EXPECT_TRUE(dialogs().calls.empty());
}

// Compares the centre of the window with its frame to that of the screen area left free by panels.
// The allowance of 2 is the sum of both distances, enough for whole-pixel rounding: an offset of
// (1, -1) passes, (2, 1) does not.
void expectCentredOnTheScreen(const QMessageBox& box) {
    const QPoint offset = box.frameGeometry().center() - box.screen()->availableGeometry().center();
    EXPECT_LE(offset.manhattanLength(), 2) << offset.x() << "," << offset.y();
}

// How the confirmation box is closed, and whether that is Yes.
struct ConfirmationCase {
    const char* how;
    std::function<void(QMessageBox&)> close;
    bool yes;
};

TEST(ConfirmationBox, HasTheInformationCaptionIconAndYesNoButtons) {
    const auto box = makeConfirmationBox(QStringLiteral("Avviare la conversione?"));
    EXPECT_EQ(box->windowTitle(), QStringLiteral("Information"));
    EXPECT_EQ(box->icon(), QMessageBox::Information);
    EXPECT_EQ(box->text(), QStringLiteral("Avviare la conversione?"));
    ASSERT_EQ(box->buttons().size(), 2);
    EXPECT_EQ(box->button(QMessageBox::Yes)->text(), QStringLiteral("&Yes"));
    EXPECT_EQ(box->button(QMessageBox::No)->text(), QStringLiteral("&No"));
    // The default button is the one Enter presses; the escape button answers both the Escape key
    // and the close box.
    EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::Yes));
    EXPECT_EQ(box->escapeButton(), box->button(QMessageBox::No));
    // Some desktop styles put icons on standard buttons, so their absence is checked on each one.
    for (QAbstractButton* button : box->buttons()) {
        EXPECT_TRUE(button->icon().isNull()) << button->text().toStdString();
    }
}

TEST(ConfirmationBox, AnswersYesOnlyForEnterOrTheYesButton) {
    const std::vector<ConfirmationCase> cases = {
        {"Enter", [](QMessageBox& box) { pressKey(&box, Qt::Key_Return); }, true},
        {"Yes button", [](QMessageBox& box) { box.button(QMessageBox::Yes)->click(); }, true},
        {"No button", [](QMessageBox& box) { box.button(QMessageBox::No)->click(); }, false},
        {"Escape", [](QMessageBox& box) { pressKey(&box, Qt::Key_Escape); }, false},
        {"close box", [](QMessageBox& box) { box.close(); }, false},
    };
    for (const ConfirmationCase& c : cases) {
        SCOPED_TRACE(c.how);
        // Each way of closing gets a new box, so no answer is carried over from the case before.
        const auto box = makeConfirmationBox(QStringLiteral("Avviare la conversione?"));
        // open returns at once, unlike exec, so the test itself can close the box and then read
        // the answer from it.
        box->open();
        ASSERT_TRUE(box->isVisible());
        expectCentredOnTheScreen(*box);
        c.close(*box);
        EXPECT_FALSE(box->isVisible());
        EXPECT_EQ(answeredYes(*box), c.yes);
    }
}

TEST(MessageBoxes, EndMessageHasNoIconAndOneOkButtonErrorBoxTheStopIcon) {
    struct Case {
        std::unique_ptr<QMessageBox> box;
        QMessageBox::Icon icon;
    };
    // A plain array, because a vector's initializer list would copy its elements and a unique_ptr
    // cannot be copied.
    Case cases[] = {{makeMessageBox(QStringLiteral("Project1"), QStringLiteral("Finito!")),
                     QMessageBox::NoIcon},
                    {makeErrorBox(QStringLiteral("Project1"), QStringLiteral("Errore.")),
                     QMessageBox::Critical}};
    for (Case& c : cases) {
        QMessageBox& box = *c.box;
        EXPECT_EQ(box.windowTitle(), QStringLiteral("Project1"));
        EXPECT_EQ(box.icon(), c.icon);
        ASSERT_EQ(box.buttons().size(), 1);
        EXPECT_EQ(box.buttons().constFirst()->text(), QStringLiteral("OK"));
        EXPECT_TRUE(box.buttons().constFirst()->icon().isNull());
        // With a single button, Enter and Escape must both close the box. The same box is opened
        // again for the second key, so it must also be usable more than once.
        for (const int key : {Qt::Key_Return, Qt::Key_Escape}) {
            box.open();
            expectCentredOnTheScreen(box);
            pressKey(&box, key);
            EXPECT_FALSE(box.isVisible()) << "key " << key;
        }
    }
}

// AnyFile is what lets the user type the name of a file that does not exist yet. Without an
// earlier choice the dialog starts in the initial folder; with one, the earlier path is selected.
TEST(OpenFileDialog, ListsEveryFileAcceptsANewNameAndProposesTheLastChoice) {
    window_testing::PracticeFolder folder;
    const QString initial = folder.folder() + QLatin1Char('/');
    const auto fresh = makeOpenFileDialog(initial, QString());
    EXPECT_EQ(fresh->acceptMode(), QFileDialog::AcceptOpen);
    EXPECT_EQ(fresh->fileMode(), QFileDialog::AnyFile);
    // Having no filter and having Qt's default filter both list every file, so either is accepted.
    EXPECT_TRUE(fresh->nameFilters().isEmpty() ||
                fresh->nameFilters() == QStringList{QStringLiteral("All Files (*)")})
        << fresh->nameFilters().join(QLatin1Char(';')).toStdString();
    EXPECT_EQ(fresh->directory().absolutePath(), folder.folder());

    const QString proposed = folder.folder() + QStringLiteral("/Nuovo.fdb");
    // The initial folder differs from the proposed file's on purpose: the full path selected shows
    // that the proposal wins.
    const auto again = makeOpenFileDialog(QStringLiteral("C:\\Tirvo\\"), proposed);
    ASSERT_EQ(again->selectedFiles().size(), 1);
    EXPECT_EQ(again->selectedFiles().constFirst(), proposed);
}

// The address is written as eight upper-case hexadecimal digits padded with zeros, so 0 becomes
// 00000000. The message follows the error box's rule: "missing" gains a full stop, "Stop." does
// not.
TEST(StartupReport, FillsTheFormatWithKindModulePlaceAndMessage) {
    EXPECT_EQ(startupReportText(QStringLiteral("DatabaseError"), QStringLiteral("Project1"),
                                0x0040F2A3U, QStringLiteral("Database name is missing")),
              QStringLiteral("Exception DatabaseError in module Project1 at 0040F2A3.\r\n"
                             "Database name is missing.\r\n"));
    EXPECT_EQ(startupReportText(QStringLiteral("SilentAbort"), QStringLiteral("Project1"), 0U,
                                QStringLiteral("Stop.")),
              QStringLiteral("Exception SilentAbort in module Project1 at 00000000.\r\nStop.\r\n"));
}

// The std:: and db:: prefixes must be gone, and the kind must be that of the object thrown, not of
// a base class.
TEST(StartupReport, NamesTheErrorKindByItsClassWithoutNamespaces) {
    EXPECT_EQ(errorKindName(db::DatabaseError::client("x")), QStringLiteral("DatabaseError"));
    EXPECT_EQ(errorKindName(std::runtime_error("x")), QStringLiteral("runtime_error"));
    EXPECT_EQ(errorKindName(SilentAbort()), QStringLiteral("SilentAbort"));

    const db::DatabaseError error =
        db::DatabaseError::client(db::client_error::libraryNotFound("libfbclient.so.2"));
    // The address depends on where the program is loaded, so only the text before and after it is
    // compared.
    const QString text = startupReportText(error);
    EXPECT_TRUE(
        text.startsWith(QStringLiteral("Exception DatabaseError in module window_tests at ")))
        << text.toStdString();
    EXPECT_TRUE(text.endsWith(QStringLiteral(
        ".\r\nInterBase library libfbclient.so.2 not found in the path. Please install "
        "InterBase to use this functionality.\r\n")))
        << text.toStdString();
}

}  // namespace
