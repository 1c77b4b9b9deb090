// The Win32 window's boxes, shown by this test program and answered through the
// system's messages as an operator's keys and clicks would.

#include "window_win32/boxes.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

namespace {

// A top-level box of this process, by caption.
HWND waitForBox(const char* caption) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < end) {
        HWND found = nullptr;
        // Passing the last match back in resumes the search after it, so a box of another process
        // with the same caption is skipped, not found again.
        while ((found = FindWindowExA(nullptr, found, "#32770", caption)) != nullptr) {
            DWORD owner = 0;
            GetWindowThreadProcessId(found, &owner);
            // A box exists shortly before it is shown; waiting until it is visible keeps the
            // answer from coming too early.
            if (owner == GetCurrentProcessId() && IsWindowVisible(found) != FALSE) {
                return found;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return nullptr;
}

// What to do to the box, and the result that confirmationBox must then return.
struct Answer {
    const char* name;
    std::function<void(HWND)> give;
    bool yes;
};

// Posted, not sent: the keys go through the queue of the thread that shows the box, whose own
// message loop turns them into an answer.
void key(HWND box, WPARAM virtualKey) {
    PostMessageA(box, WM_KEYDOWN, virtualKey, 0);
    PostMessageA(box, WM_KEYUP, virtualKey, 0);
}

void click(HWND box, int button) {
    PostMessageA(GetDlgItem(box, button), BM_CLICK, 0, 0);
}

TEST(Win32Boxes, TheConfirmationBoxAnswersYesOnlyForEnterAndYes) {
    const Answer answers[] = {
        {"Enter", [](HWND box) { key(box, VK_RETURN); }, true},
        {"Yes", [](HWND box) { click(box, IDYES); }, true},
        {"No", [](HWND box) { click(box, IDNO); }, false},
        {"Esc", [](HWND box) { key(box, VK_ESCAPE); }, false},
        {"the close box", [](HWND box) { PostMessageA(box, WM_CLOSE, 0, 0); }, false},
    };
    for (const Answer& answer : answers) {
        // Starts as the opposite of the expected answer, so a result that is never written fails
        // the check.
        bool yes = !answer.yes;
        // The box holds its caller until it is answered, so it runs on a thread of its own while
        // this one answers.
        std::thread shown(
            [&yes] { yes = win32_window::confirmationBox(nullptr, "Avviare la conversione?"); });
        HWND box = waitForBox("Information");
        if (box != nullptr) {
            char text[256] = "";
            GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
            EXPECT_STREQ(text, "Avviare la conversione?");
            EXPECT_NE(GetDlgItem(box, IDYES), nullptr);
            EXPECT_NE(GetDlgItem(box, IDNO), nullptr);
            // There is no Cancel button, yet Esc and the close box must still end the box with
            // false.
            EXPECT_EQ(GetDlgItem(box, IDCANCEL), nullptr);
            answer.give(box);
        } else {
            ADD_FAILURE() << "no confirmation box";
        }
        // Only after the join is the result written and free to read.
        shown.join();
        EXPECT_EQ(yes, answer.yes) << answer.name;
    }
}

TEST(Win32Boxes, AreCentredOnTheScreen) {
    for (const bool error : {false, true}) {
        std::thread shown([error] {
            (error ? win32_window::errorBox : win32_window::messageBox)(nullptr, "Project1",
                                                                        "Finito!");
        });
        HWND box = waitForBox("Project1");
        ASSERT_NE(box, nullptr);
        RECT area{};
        RECT frame{};
        SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
        GetWindowRect(box, &frame);
        // The sum of two edges is twice the centre, so 2 allows one pixel. In a work area from 0
        // to 1024, a box from 363 to 663 gives 1026 against 1024 and passes; one pixel further
        // gives 1028 and fails.
        EXPECT_LE(std::abs((frame.left + frame.right) - (area.left + area.right)), 2);
        EXPECT_LE(std::abs((frame.top + frame.bottom) - (area.top + area.bottom)), 2);
        // One OK, which Esc also chooses.
        EXPECT_NE(GetDlgItem(box, IDOK), nullptr);
        EXPECT_EQ(GetDlgItem(box, IDNO), nullptr);
        key(box, VK_ESCAPE);
        shown.join();
    }
}

}  // namespace
