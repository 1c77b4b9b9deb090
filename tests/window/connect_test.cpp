// A connect to a server that never answers: the window's event loop goes on, the
// clicks on its controls wait for the connect's end, and closing the window ends the
// program at once.

#include <signal.h>
#include <unistd.h>

#include <QTimer>
#include <QToolButton>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "support/black_hole.h"
#include "window/auto_select_edit.h"
#include "window/close_on_termination.h"
#include "window/termination_signals.h"
#include "window_test_support.h"

namespace {

using Clock = std::chrono::steady_clock;
using testing_support::BlackHole;
using window_testing::click;
using window_testing::dialogs;
using window_testing::qt;

// Only a bound against a hang: the client library's own wait is minutes.
constexpr auto kPatience = std::chrono::seconds(30);

TEST(WindowConnect, KeepsTheEventLoopGoingAndHoldsTheClicksUntilTheConnectEnds) {
    dialogs().reset();
    const window_testing::PracticeFolder practice;
    BlackHole hole;
    TForm1 w(dialogs(), practice.folder());
    window_testing::showWindow(w);
    window_testing::typeInto(w.Edit1, qt(hole.database()));

    int ticks = 0;
    QTimer timer;
    timer.setInterval(20);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (++ticks != 5) {
            return;
        }
        // The attach fails once the server is gone; until its end reaches the event
        // loop the window is still connecting, and its buttons' clicks wait.
        hole.close();
        click(w.SpeedButton2);
        click(w.SpeedButton1);
        click(w.SpeedButton3);
    });
    timer.start();
    const Clock::time_point start = Clock::now();
    click(w.SpeedButton2);
    const Clock::duration took = Clock::now() - start;
    timer.stop();

    EXPECT_GE(ticks, 5);
    EXPECT_LT(took, kPatience);
    // The one error of the one connect; nothing else yet.
    ASSERT_EQ(dialogs().calls.size(), 1U);
    EXPECT_EQ(dialogs().calls[0].kind, "error");
    EXPECT_FALSE(dialogs().calls[0].text.isEmpty());
    EXPECT_FALSE(w.IBDatabase1.connected());
    EXPECT_TRUE(w.Panel1->isHidden());

    // Then the clicks, in their order: the second opening fails at once on the closed
    // port, and each "..." shows its dialog.
    dialogs().fileAnswers = {std::nullopt, std::nullopt};
    for (int i = 0; i < 200 && dialogs().calls.size() < 4U; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    std::vector<std::string> kinds;
    for (const auto& call : dialogs().calls) {
        kinds.push_back(call.kind);
    }
    EXPECT_EQ(kinds, (std::vector<std::string>{"error", "error", "file", "file"}));
    dialogs().reset();
}

// The texts of the attach's refusal are read on the thread that made the call: a
// short host name, which the client keeps in that thread's storage, reaches the box
// letter for letter.
TEST(WindowConnect, NamesTheHostThatDidNotAnswerLetterForLetter) {
    BlackHole refusing;
    refusing.close();
    struct Case {
        std::string database;
        std::string host;
    };
    const std::vector<Case> cases = {{"C:\\Tirvo\\Quelmar\\Database\\Pazienti.GDB", "C"},
                                     {"AB:/x.fdb", "AB"},
                                     {"ABCDEF:/x.fdb", "ABCDEF"},
                                     {refusing.database(), "127.0.0.1"}};
    const window_testing::PracticeFolder practice;
    TForm1 w(dialogs(), practice.folder());
    window_testing::showWindow(w);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.database);
        dialogs().reset();
        window_testing::typeInto(w.Edit1, qt(c.database));
        click(w.SpeedButton2);
        ASSERT_EQ(dialogs().texts("error").size(), 1U);
        const std::string text = dialogs().texts("error").front().toStdString();
        EXPECT_NE(text.find("Unable to complete network request to host \"" + c.host + "\""),
                  std::string::npos)
            << text;
    }
    dialogs().reset();
}

enum class Ending { Close, Signal };

// In a process of its own: opens against the server and ends the window while it
// connects. Ends with 3 when the connect returned instead, with 4 when nothing ended
// it in time.
void endWhileConnecting(Ending ending) {
    const window_testing::PracticeFolder practice;
    const BlackHole hole;
    const auto termination = std::make_unique<TerminationSignals>();
    TForm1 w(dialogs(), practice.folder());
    closeOnTermination(*termination, w);
    window_testing::showWindow(w);
    window_testing::typeInto(w.Edit1, qt(hole.database()));
    QTimer::singleShot(200, &w, [&w, ending] {
        if (ending == Ending::Close) {
            w.close();
        } else {
            ::kill(::getpid(), SIGTERM);
        }
    });
    QTimer::singleShot(kPatience, [] { std::_Exit(4); });
    click(w.SpeedButton2);
    std::_Exit(3);
}

struct EndingCase {
    const char* name;
    Ending ending;
};

void PrintTo(const EndingCase& c, std::ostream* out) {
    *out << c.name;
}

class WindowConnectDeathTest : public testing::TestWithParam<EndingCase> {};

TEST_P(WindowConnectDeathTest, EndsTheProgramAtOnceWithTheStatusOfAClose) {
    // The child runs this program anew: the toolkit's and the client's threads are
    // not forked.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const Clock::time_point start = Clock::now();
    EXPECT_EXIT(endWhileConnecting(GetParam().ending), testing::ExitedWithCode(0), "");
    EXPECT_LT(Clock::now() - start, kPatience);
}

INSTANTIATE_TEST_SUITE_P(Endings, WindowConnectDeathTest,
                         testing::Values(EndingCase{"Close", Ending::Close},
                                         EndingCase{"SIGTERM", Ending::Signal}),
                         [](const testing::TestParamInfo<EndingCase>& caseInfo) {
                             return caseInfo.param.name;
                         });

}  // namespace
