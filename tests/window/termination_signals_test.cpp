// SIGTERM and SIGINT: in the window against real embedded databases, and sent to the
// real executable.

#include "window/termination_signals.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include <chrono>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

#include "platform/stop_signals.h"
#include "support/child_process.h"
#include "support/db_helpers.h"
#include "window/auto_select_edit.h"
#include "window/close_on_termination.h"
#include "window_test_support.h"

namespace {

// As the program does first thing in main: no thread of this test program, the
// toolkit's and the client library's included, takes the signals but the instance's.
const bool kBlockedFromTheStart = (platform::blockStopSignals(), true);

using testing_support::patientInsertSql;
using testing_support::queryRows;
using window_testing::click;
using window_testing::dialogs;
using window_testing::qt;

struct SignalCase {
    const char* name;
    int signal;
};

void PrintTo(const SignalCase& c, std::ostream* out) {
    *out << c.name;
}

const auto kSignals = testing::Values(SignalCase{"SIGTERM", SIGTERM}, SignalCase{"SIGINT", SIGINT});
std::string signalName(const testing::TestParamInfo<SignalCase>& info) {
    return info.param.name;
}

// The file of the shared object a signal's handler lives in; "" for none.
std::string handlerLibrary(int signal) {
    struct sigaction current {};
    ::sigaction(signal, nullptr, &current);
    void* handler = (current.sa_flags & SA_SIGINFO) != 0
                        ? reinterpret_cast<void*>(current.sa_sigaction)
                        : reinterpret_cast<void*>(current.sa_handler);
    Dl_info info{};
    if (handler == nullptr || ::dladdr(handler, &info) == 0 || info.dli_fname == nullptr) {
        return {};
    }
    return info.dli_fname;
}

// Sends the signal to the whole process, as a kill does, and waits until it is noted
// (by the instance's own thread); a bound against a hang, not a measure.
void signalProcess(int signal) {
    ASSERT_TRUE(kBlockedFromTheStart);
    ASSERT_EQ(::kill(::getpid(), signal), 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!TerminationSignals::pending() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// Signals when the label first shows the given text: the run paints its
// progress after each record's changes and before it asks whether to stop.
class SignalOnPaint : public QObject {
public:
    SignalOnPaint(QLabel* label, QString text, int signal)
        : label_(label), text_(std::move(text)), signal_(signal) {
        label->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == label_ && event->type() == QEvent::Paint && !signalled_ &&
            label_->text() == text_) {
            signalled_ = true;
            signalProcess(signal_);
        }
        return false;
    }

private:
    QLabel* label_;
    QString text_;
    int signal_;
    bool signalled_ = false;
};

class WindowSignal : public testing::TestWithParam<SignalCase> {
protected:
    void SetUp() override {
        dialogs().reset();
        patients_ = practice_.patients("Pazienti.fdb", patientInsertSql(1, 0, "105", "BIANCHI") +
                                                           patientInsertSql(2, 0, "7", "VERDI") +
                                                           patientInsertSql(3, 0, "33", "NERI"));
        config_ = practice_.database(
            "Agenda.fdb",
            window_testing::settingsTableSql(testing_support::settingsText({"Tabella1=AGENDA"})) +
                window_testing::appointmentTableSql("AGENDA") +
                window_testing::appointmentSql("AGENDA", 1, "105") +
                window_testing::appointmentSql("AGENDA", 2, "7") +
                window_testing::appointmentSql("AGENDA", 3, "33"),
            3);
    }
    void TearDown() override { dialogs().reset(); }

    TForm1& openWindow() {
        form_ = std::make_unique<TForm1>(dialogs(), practice_.folder());
        window_testing::showWindow(*form_);
        window_testing::typeInto(form_->Edit1, qt(patients_));
        window_testing::typeInto(form_->Edit4, qt(config_));
        click(form_->SpeedButton2);
        EXPECT_TRUE(dialogs().texts("error").empty())
            << dialogs().texts("error").front().toStdString();
        return *form_;
    }

    window_testing::PracticeFolder practice_;
    std::string patients_;
    std::string config_;
    std::unique_ptr<TForm1> form_;
};

TEST_P(WindowSignal, DuringARunStopsAfterTheCurrentRecordAndClosesTheWindow) {
    TerminationSignals termination;
    TForm1& w = openWindow();
    const SignalOnPaint signalOnPaint(w.Label3, QStringLiteral("Ultimo Numero utilizzato: 2"),
                                      GetParam().signal);
    dialogs().confirmAnswers = {true};
    click(w.Button2);

    EXPECT_TRUE(TerminationSignals::pending());
    // No end message: the run did not finish.
    ASSERT_EQ(dialogs().calls.size(), 1U);
    EXPECT_EQ(dialogs().calls[0].kind, "confirm");
    EXPECT_FALSE(w.isVisible());

    // Everything up to the record in progress is done, on both sides; the rest waits.
    form_.reset();
    EXPECT_EQ(queryRows(patients_,
                        "select CODICE_CLIENTE || ':' || BADGE from ANAGRAFICA order by "
                        "CODICE_CLIENTE",
                        1),
              (std::vector<std::string>{"1:1", "2:2", "3:33"}));
    EXPECT_EQ(queryRows(config_, "select ID || ':' || BADGE from AGENDA order by ID"),
              (std::vector<std::string>{"1:1", "2:2", "3:33"}));
}

TEST_P(WindowSignal, WhileTheConfirmationIsAskedChangesNothingAndClosesTheWindow) {
    TerminationSignals termination;
    TForm1& w = openWindow();
    dialogs().confirmAnswers = {true};
    dialogs().onCall = [&](const window_testing::ScriptedDialogs::Call&) {
        signalProcess(GetParam().signal);
    };
    click(w.Button2);

    ASSERT_EQ(dialogs().calls.size(), 1U);
    EXPECT_EQ(dialogs().calls[0].kind, "confirm");
    EXPECT_FALSE(w.isVisible());
    form_.reset();
    EXPECT_EQ(queryRows(patients_, "select BADGE from ANAGRAFICA order by CODICE_CLIENTE", 1),
              (std::vector<std::string>{"105", "7", "33"}));
}

TEST_P(WindowSignal, WhileIdleClosesTheWindowAndTheClientLibraryKeepsTheAttachments) {
    // The client library's own handlers are in place after an attach: a handler of
    // its own shared object, which would shut down every attachment.
    testing_support::queryRows(patients_, "select 1 from RDB$DATABASE", 1);
    const std::string library = handlerLibrary(GetParam().signal);
    ASSERT_NE(library.find("libfbclient"), std::string::npos) << library;
    struct sigaction clientLibraryAction {};
    ::sigaction(GetParam().signal, nullptr, &clientLibraryAction);

    TerminationSignals termination;
    // As in the program, whose handlers come first: the client library's are put in
    // at its first attach, in front of ours.
    ::sigaction(GetParam().signal, &clientLibraryAction, nullptr);
    TForm1& w = openWindow();
    int requests = 0;
    QObject::connect(&termination, &TerminationSignals::requested, &w, [&] {
        ++requests;
        w.close();
    });

    signalProcess(GetParam().signal);
    EXPECT_TRUE(TerminationSignals::pending());
    // The attachments are still there.
    EXPECT_EQ(queryRows(w.IBDatabase1, "select count(*) from ANAGRAFICA"),
              std::vector<std::string>{"3"});
    EXPECT_EQ(queryRows(w.IBDatabaseConfig, "select count(*) from AGENDA"),
              std::vector<std::string>{"3"});
    for (int i = 0; i < 100 && requests == 0; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    EXPECT_EQ(requests, 1);
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(dialogs().calls.empty());
}

// The platform's own boxes, open on top of the window: the signal closes the box and
// then the window, and a box asked for afterwards is not shown; without a box open
// the error box of the real dialogs would keep the program waiting for an OK.
TEST_P(WindowSignal, WithABoxOpenClosesTheBoxAndTheWindow) {
    TerminationSignals termination;
    TForm1& w = openWindow();
    closeOnTermination(termination, w);
    QtWindowDialogs boxes;
    bool boxShown = false;
    QTimer raiser;
    raiser.setSingleShot(true);
    QObject::connect(&raiser, &QTimer::timeout, [&] {
        boxShown = QApplication::activeModalWidget() != nullptr;
        signalProcess(GetParam().signal);
    });
    raiser.start(50);
    // A guard against a box that stays, never a measure of speed.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] {
        if (QWidget* left = QApplication::activeModalWidget()) {
            left->close();
        }
    });
    guard.start(20000);
    boxes.showError(QStringLiteral("Project1"), QStringLiteral("Errore di prova"));
    EXPECT_TRUE(guard.isActive()) << "the box stayed until the guard closed it";
    EXPECT_TRUE(boxShown);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_FALSE(boxes.confirm(QStringLiteral("Avviare la conversione?")));
}

INSTANTIATE_TEST_SUITE_P(Signals, WindowSignal, kSignals, signalName);

// The real executable, on Qt's offscreen platform.

using Clock = std::chrono::steady_clock;
// Only a bound against a hung program, never a measure of speed.
constexpr auto kPatience = std::chrono::seconds(60);

// True once the process catches the signal (its SigCgt mask in /proc).
bool catches(pid_t pid, int signal) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("SigCgt:", 0) == 0) {
            const unsigned long long mask = std::stoull(line.substr(7), nullptr, 16);
            return ((mask >> (signal - 1)) & 1U) != 0;
        }
    }
    return false;
}

class ProgramSignal : public testing::TestWithParam<SignalCase> {};

TEST_P(ProgramSignal, WhileIdleEndsTheProgramAsAClose) {
    testing_support::TempDir scratch;
    const std::string program = std::string(PROJECT1_BINARY_DIR) + "/Project1";
    const std::string log = scratch.file("program.log").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::vector<std::string> environment =
        testing_support::environmentWith({"QT_QPA_PLATFORM=offscreen"});
    std::vector<char*> envp = testing_support::execPointers(environment);
    std::string arg0 = program;
    char* argv[] = {arg0.data(), nullptr};
    pid_t pid = -1;
    ASSERT_EQ(::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);

    std::optional<int> status;
    bool sent = false;
    const auto deadline = Clock::now() + kPatience;
    while (!status && Clock::now() < deadline) {
        int raw = 0;
        if (::waitpid(pid, &raw, WNOHANG) == pid) {
            status = raw;
        } else if (!sent && catches(pid, GetParam().signal)) {
            ::kill(pid, GetParam().signal);
            sent = true;
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    if (!status) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    std::ifstream logFile(log);
    const std::string output((std::istreambuf_iterator<char>(logFile)), {});
    ASSERT_TRUE(sent) << "the program never caught the signal; its output:\n" << output;
    ASSERT_TRUE(status.has_value()) << "the program did not end; its output:\n" << output;
    EXPECT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status) << "\n" << output;
    EXPECT_EQ(WEXITSTATUS(*status), 0) << output;
}

INSTANTIATE_TEST_SUITE_P(Signals, ProgramSignal, kSignals, signalName);

}  // namespace
