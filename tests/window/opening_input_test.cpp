// The opening as the operator meets it: what is clicked or typed while "Apri
// Database" runs waits for its end and then comes in order, as in a window that
// waits inside its handler. The configuration database is reached through a proxy
// that holds its connection for a while.

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "support/delaying_proxy.h"
#include "support/test_server.h"
#include "window/auto_select_edit.h"
#include "window_test_support.h"

namespace {

using testing_support::DelayingProxy;
using testing_support::TestServer;
using window_testing::click;
using window_testing::dialogs;
using window_testing::qt;

constexpr auto kHold = std::chrono::milliseconds(1500);
// Only a bound against a hang.
constexpr auto kPatience = std::chrono::seconds(30);

class OpeningInput : public testing::Test {
protected:
    void SetUp() override {
        dialogs().reset();
        server_.createDatabase("Pazienti.fdb", testing_support::anagraficaTableSql() +
                                                   testing_support::patientInsertSql(1, 0, "105") +
                                                   testing_support::patientInsertSql(2, 0, "7"));
        server_.createDatabase(
            "Agenda.fdb",
            window_testing::settingsTableSql(testing_support::settingsText({"Tabella1=AGENDA"})) +
                window_testing::appointmentTableSql("AGENDA") +
                window_testing::appointmentSql("AGENDA", 1, "105"));
        patients_ = server_.url("Pazienti.fdb");
        config_ = proxy_.url((server_.dataDir() / "Agenda.fdb").string());
        form_ = std::make_unique<TForm1>(dialogs(), practice_.folder());
        window_testing::showWindow(*form_);
        window_testing::typeInto(form_->Edit1, qt(patients_));
        window_testing::typeInto(form_->Edit4, qt(config_));
    }
    void TearDown() override {
        form_.reset();
        EXPECT_TRUE(dialogs().confirmAnswers.empty()) << "a confirmation was not asked";
        EXPECT_TRUE(dialogs().fileAnswers.empty()) << "a file dialog was not shown";
        dialogs().reset();
    }

    // Presses "Apri Database"; once the patients side is open and the configuration's
    // connection is held by the proxy, the operator's action runs, once. Returns
    // whether it ran during the opening.
    bool openWhileActing(const std::function<void()>& act) {
        bool acted = false;
        bool duringTheOpening = false;
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (!acted && form_->IBDatabase1.connected() && proxy_.accepted() > 0) {
                acted = true;
                act();
                duringTheOpening = !form_->IBDatabaseConfig.connected();
            }
        });
        poll.start();
        click(form_->SpeedButton2);
        poll.stop();
        return duringTheOpening;
    }

    // The window's events turn, as they do after the handler returns, until the
    // boxes asked for have come.
    void waitForCalls(std::size_t count) {
        const auto end = std::chrono::steady_clock::now() + kPatience;
        while (dialogs().calls.size() < count && std::chrono::steady_clock::now() < end) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        // Anything more that would come.
        for (int i = 0; i < 20; ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
    }

    TestServer server_;
    DelayingProxy proxy_{server_.port(), kHold};
    window_testing::PracticeFolder practice_;
    std::string patients_;
    std::string config_;
    std::unique_ptr<TForm1> form_;
};

TEST_F(OpeningInput, AClickOnEseguiDuringTheOpeningBringsTheQuestionAfterIt) {
    TForm1& w = *form_;
    bool openAtTheQuestion = false;
    dialogs().confirmAnswers = {false};
    dialogs().onCall = [&](const window_testing::ScriptedDialogs::Call& call) {
        openAtTheQuestion = call.kind == "confirm" && w.IBDatabaseConfig.connected() &&
                            w.IBDataSetCategorie.active() &&
                            !TForm1TestAccess::agendaTables(w).names().empty();
    };
    EXPECT_TRUE(openWhileActing([&] {
        ASSERT_TRUE(w.Button2->isVisible());
        // As the platform sends it: to the window, which finds the button under it.
        QTest::mouseClick(w.Button2, Qt::LeftButton);
    }));
    // Nothing yet: the click waits for the end of the handler.
    EXPECT_TRUE(dialogs().calls.empty());

    waitForCalls(1);
    ASSERT_EQ(dialogs().calls.size(), 1U);
    EXPECT_EQ(dialogs().calls[0].kind, "confirm");
    EXPECT_TRUE(openAtTheQuestion) << "the question came before the opening had ended";
}

TEST_F(OpeningInput, TextTypedDuringTheOpeningLandsAfterItWhereTheFocusIsAndChangesNothingOpened) {
    TForm1& w = *form_;
    w.Edit4->setFocus(Qt::OtherFocusReason);
    const QString typed = QStringLiteral("Z:/Altro.fdb");
    struct AtTheDialog {
        QString configEdit;
        QString patientsEdit;
        std::string configName;
        std::uint64_t configAttachments = 0;
        std::vector<std::string> tables;
    } seen;
    dialogs().fileAnswers = {std::nullopt};
    dialogs().onCall = [&](const window_testing::ScriptedDialogs::Call& call) {
        if (call.kind == "file") {
            seen = {w.Edit4->text(), w.Edit1->text(), w.IBDatabaseConfig.databaseName(),
                    w.IBDatabaseConfig.attachmentSerial(),
                    TForm1TestAccess::agendaTables(w).names()};
        }
    };
    // Typed where the focus is, then the configuration's "...", both sent to the
    // controls themselves.
    EXPECT_TRUE(openWhileActing([&] {
        window_testing::typeInto(w.Edit4, typed);
        click(w.SpeedButton3);
    }));
    // The opening opened what the edit said when it was pressed.
    EXPECT_EQ(w.Edit4->text(), qt(config_));
    EXPECT_EQ(w.IBDatabaseConfig.databaseName(), config_);
    EXPECT_TRUE(w.IBDatabaseConfig.connected());

    waitForCalls(1);
    ASSERT_EQ(dialogs().calls.size(), 1U);
    EXPECT_EQ(dialogs().calls[0].kind, "file");
    // The text came before the click, into the edit that had the focus; what was
    // opened stayed what it was.
    EXPECT_EQ(seen.configEdit, typed);
    EXPECT_EQ(seen.patientsEdit, qt(patients_));
    EXPECT_EQ(seen.configName, config_);
    EXPECT_EQ(seen.configAttachments, 1U);
    EXPECT_EQ(seen.tables, std::vector<std::string>{"AGENDA"});
    EXPECT_EQ(w.Edit4->text(), typed);
}

}  // namespace
