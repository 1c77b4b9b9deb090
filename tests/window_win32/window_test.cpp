// The Windows build's window, driven from outside as an operator would, through the
// system's own messages: Project1.exe is started without arguments in a folder of its
// own, its window and boxes are found by title and read, its buttons are clicked.
// Run under wine with a display by tools/windows/window-test.sh.

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <utility>

#include "texts/operator_texts.h"
#include "window_win32/main_window.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kCaption = "FIX CODICE PERSONALE";
// The static text of a system message box.
constexpr int kBoxTextId = 0xFFFF;
constexpr auto kPatience = std::chrono::seconds(30);

fs::path testFolder() {
    char path[MAX_PATH] = "";
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    return fs::path(path).parent_path();
}

// Project1.exe started in one of the two folders that the build prepares: beside the
// client library that refuses every attach and the delivered credentials, or alone.
class Program {
public:
    explicit Program(bool withClientLibrary)
        : Program(testFolder() / "window-test" /
                  (withClientLibrary ? "with-client" : "without-client")) {}
    // The program of the folder, started there.
    explicit Program(const fs::path& folder) {
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        std::string commandLine = "\"" + (folder / "Project1.exe").string() + "\"";
        const std::string workingFolder = folder.string();
        if (CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                           workingFolder.c_str(), &startup, &process_) == FALSE) {
            ADD_FAILURE() << "CreateProcess failed: " << GetLastError();
        }
    }
    ~Program() {
        if (process_.hProcess != nullptr) {
            if (WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) {
                TerminateProcess(process_.hProcess, 99);
                WaitForSingleObject(process_.hProcess, 5000);
            }
            CloseHandle(process_.hThread);
            CloseHandle(process_.hProcess);
        }
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // A top-level window of the program's, by class and caption (any, without one).
    HWND waitForWindow(const char* windowClass, const char* caption,
                       std::chrono::seconds patience = kPatience) const {
        const char* named = caption != nullptr ? caption : windowClass;
        const auto end = std::chrono::steady_clock::now() + patience;
        while (std::chrono::steady_clock::now() < end) {
            HWND found = nullptr;
            while ((found = FindWindowExA(nullptr, found, windowClass, caption)) != nullptr) {
                DWORD owner = 0;
                GetWindowThreadProcessId(found, &owner);
                if (owner == process_.dwProcessId && IsWindowVisible(found) != FALSE) {
                    return found;
                }
            }
            if (WaitForSingleObject(process_.hProcess, 50) != WAIT_TIMEOUT) {
                ADD_FAILURE() << "the program ended with " << exitCode() << " before showing \""
                              << named << "\"";
                return nullptr;
            }
        }
        ADD_FAILURE() << "no window \"" << named << "\"";
        return nullptr;
    }

    // The exit code, once the program has ended.
    DWORD exitCode() const {
        if (WaitForSingleObject(process_.hProcess, 30000) != WAIT_OBJECT_0) {
            return STILL_ACTIVE;
        }
        DWORD code = 0;
        GetExitCodeProcess(process_.hProcess, &code);
        return code;
    }

    DWORD threadId() const { return process_.dwThreadId; }

private:
    PROCESS_INFORMATION process_{};
};

struct Search {
    const char* text;
    HWND found;
};

BOOL CALLBACK matchText(HWND control, LPARAM search) {
    auto* wanted = reinterpret_cast<Search*>(search);
    // Asked of the control itself: an edit keeps its text apart from its title.
    char text[4096] = "";
    SendMessageA(control, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
    if (std::string(text) == wanted->text) {
        wanted->found = control;
        return FALSE;
    }
    return TRUE;
}

// The window's control, at any depth, that shows the text.
HWND child(HWND window, const char* text) {
    Search search{text, nullptr};
    EnumChildWindows(window, matchText, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// A control's place in the client area of its parent.
RECT placeOf(HWND control) {
    RECT r{};
    GetWindowRect(control, &r);
    MapWindowPoints(HWND_DESKTOP, GetParent(control), reinterpret_cast<POINT*>(&r), 2);
    return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

struct Placed {
    const char* text;
    RECT place;  // left, top, width, height; a width of 0: sized to its text
};

// As Unit1.ui has them.
constexpr Placed kForm[] = {
    {"File Database Pazienti", {8, 8, 0, 13}},
    {"File Database Config", {8, 48, 0, 13}},
    {"Apri Database", {7, 88, 77, 26}},
    {"C:\\Tirvo\\Quelmar\\Database\\Pazienti.GDB", {8, 24, 345, 21}},
    {"C:\\Tirvo\\Quelmar\\Database\\Agenda.GDB", {8, 64, 345, 21}},
    {"Ultimo Numero utilizzato:", {288, 16, 0, 13}},
    {"Esegui", {7, 13, 129, 25}},
    {"Aggiorna Appuntamenti", {144, 16, 137, 17}},
};

void expectPlace(HWND window, const Placed& expected, int dx) {
    HWND control = child(window, expected.text);
    ASSERT_NE(control, nullptr) << expected.text;
    const RECT r = placeOf(control);
    const bool stretches = expected.place.right == 345;
    const bool followsRight = std::string(expected.text) == "Apri Database";
    EXPECT_EQ(r.left, expected.place.left + (followsRight ? dx : 0)) << expected.text;
    EXPECT_EQ(r.top, expected.place.top) << expected.text;
    if (expected.place.right != 0) {
        EXPECT_EQ(r.right, expected.place.right + (stretches ? dx : 0)) << expected.text;
    } else {
        EXPECT_GT(r.right, 0) << expected.text;
    }
    EXPECT_EQ(r.bottom, expected.place.bottom) << expected.text;
}

SIZE clientSize(HWND window) {
    RECT r{};
    GetClientRect(window, &r);
    return {r.right, r.bottom};
}

// The focus of the program's window thread.
HWND focusOf(DWORD threadId) {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    GetGUIThreadInfo(threadId, &info);
    return info.hwndFocus;
}

TEST(Win32Window, OpensWithTheFormsControlsAndFollowsItsSize) {
    const Program program(true);
    HWND window = program.waitForWindow("TForm1", kCaption);
    ASSERT_NE(window, nullptr);
    const SIZE client = clientSize(window);
    EXPECT_EQ(client.cx, 463);
    EXPECT_EQ(client.cy, 165);
    RECT frame{};
    GetWindowRect(window, &frame);
    EXPECT_EQ(frame.left, 556);
    EXPECT_EQ(frame.top, 260);
    for (const Placed& control : kForm) {
        expectPlace(window, control, 0);
    }
    HWND panel = FindWindowExA(window, nullptr, "TPanel", nullptr);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(IsWindowVisible(panel), FALSE);
    EXPECT_EQ(IsWindowEnabled(panel), FALSE);
    const RECT panelPlace = placeOf(panel);
    EXPECT_EQ(panelPlace.top, 124);
    EXPECT_EQ(panelPlace.right, 463);
    HWND check = child(window, "Aggiorna Appuntamenti");
    EXPECT_EQ(SendMessageA(check, BM_GETCHECK, 0, 0), BST_CHECKED);

    // The focus in the patients' path, all of it selected.
    HWND edit1 = child(window, "C:\\Tirvo\\Quelmar\\Database\\Pazienti.GDB");
    EXPECT_EQ(focusOf(program.threadId()), edit1);
    const auto selection = static_cast<DWORD>(SendMessageA(edit1, EM_GETSEL, 0, 0));
    EXPECT_EQ(LOWORD(selection), 0);
    EXPECT_EQ(HIWORD(selection), std::string("C:\\Tirvo\\Quelmar\\Database\\Pazienti.GDB").size());

    // Tab goes to the configuration's path, selecting all of it, and back: the
    // buttons are not in the tab order, the panel's controls are hidden.
    HWND edit4 = child(window, "C:\\Tirvo\\Quelmar\\Database\\Agenda.GDB");
    for (HWND next : {edit4, edit1}) {
        PostMessageA(focusOf(program.threadId()), WM_KEYDOWN, VK_TAB, 0);
        PostMessageA(focusOf(program.threadId()), WM_KEYUP, VK_TAB, 0);
        const auto end = std::chrono::steady_clock::now() + kPatience;
        while (focusOf(program.threadId()) != next && std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        EXPECT_EQ(focusOf(program.threadId()), next);
        const auto selected = static_cast<DWORD>(SendMessageA(next, EM_GETSEL, 0, 0));
        EXPECT_EQ(LOWORD(selected), 0);
        EXPECT_EQ(HIWORD(selected), SendMessageA(next, WM_GETTEXTLENGTH, 0, 0));
    }

    // 100 wider and 50 taller: the edits stretch, the buttons follow the right edge,
    // the panel the bottom one; the labels stay.
    SetWindowPos(window, nullptr, 0, 0, frame.right - frame.left + 100,
                 frame.bottom - frame.top + 50, SWP_NOMOVE | SWP_NOZORDER);
    for (const Placed& control : kForm) {
        if (std::string(control.text) != "Ultimo Numero utilizzato:") {
            expectPlace(window, control, 100);
        }
    }
    const RECT widened = placeOf(panel);
    EXPECT_EQ(widened.top, 124 + 50);
    EXPECT_EQ(widened.right, 563);
    EXPECT_EQ(widened.bottom, 41);

    PostMessageA(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(program.exitCode(), 0U);
}

// What the screen shows at a point of a window's client area.
COLORREF shownAt(HWND window, int x, int y) {
    POINT point{x, y};
    ClientToScreen(window, &point);
    HDC screen = GetDC(nullptr);
    const COLORREF color = GetPixel(screen, point.x, point.y);
    ReleaseDC(nullptr, screen);
    return color;
}

// What a point shows once it shows what the test waits for, or after 3 s: the other
// process paints in its own time, later on a loaded machine.
template <typename Wanted>
COLORREF settledAt(HWND window, int x, int y, Wanted wanted) {
    COLORREF color = shownAt(window, x, y);
    for (int i = 0; i < 150 && !wanted(color); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        color = shownAt(window, x, y);
    }
    return color;
}

// The action panel drawn whole after each change of its size: its bevel runs along
// its new edges, and no line of an old edge is left inside it.
TEST(Win32Window, RedrawsTheActionPanelWholeWhenItsSizeChanges) {
    const Program program(true);
    HWND window = program.waitForWindow("TForm1", kCaption);
    ASSERT_NE(window, nullptr);
    HWND panel = FindWindowExA(window, nullptr, "TPanel", nullptr);
    ASSERT_NE(panel, nullptr);
    // Resized, the whole panel is to be painted again, not only what is new.
    const auto style = static_cast<UINT>(GetClassLongPtrA(panel, GCL_STYLE));
    EXPECT_EQ(style & (CS_HREDRAW | CS_VREDRAW), static_cast<UINT>(CS_HREDRAW | CS_VREDRAW));

    // Shown as an opening shows it, then painted by its own thread before it is read.
    ShowWindow(panel, SW_SHOWNA);
    UpdateWindow(panel);
    RECT frame{};
    GetWindowRect(window, &frame);
    const SIZE before = {placeOf(panel).right, placeOf(panel).bottom};
    const int middle = before.cy / 2;
    // Inside the edge, right of every control of the panel.
    const COLORREF face = shownAt(panel, before.cx - 8, middle);
    const auto notFace = [face](COLORREF color) { return color != face; };
    const auto isFace = [face](COLORREF color) { return color == face; };
    ASSERT_NE(settledAt(panel, before.cx - 1, middle, notFace), face)
        << "no bevel on the right edge";
    for (const int wider : {100, 0}) {
        SCOPED_TRACE(wider);
        SetWindowPos(window, nullptr, 0, 0, frame.right - frame.left + wider,
                     frame.bottom - frame.top, SWP_NOMOVE | SWP_NOZORDER);
        UpdateWindow(panel);
        const int width = placeOf(panel).right;
        ASSERT_EQ(width, before.cx + wider);
        // The right edge is where the panel now ends; where it ended, only the face.
        EXPECT_NE(settledAt(panel, width - 1, middle, notFace), face);
        if (wider > 0) {
            EXPECT_EQ(settledAt(panel, before.cx - 1, middle, isFace), face)
                << "an old edge is left";
        }
        // The bottom edge's line along the whole width.
        for (const int x : {width / 4, width - 8}) {
            EXPECT_NE(settledAt(panel, x, before.cy - 1, notFace), face) << x;
        }
    }
    PostMessageA(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(program.exitCode(), 0U);
}

TEST(Win32Window, ShowsTheClientLibrarysRefusalInTheErrorBox) {
    const Program program(true);
    HWND window = program.waitForWindow("TForm1", kCaption);
    ASSERT_NE(window, nullptr);
    HWND open = child(window, "Apri Database");
    ASSERT_NE(open, nullptr);
    PostMessageA(open, BM_CLICK, 0, 0);

    HWND box = program.waitForWindow("#32770", "Project1");
    ASSERT_NE(box, nullptr);
    char text[4096] = "";
    GetDlgItemTextA(box, kBoxTextId, text, sizeof text);
    EXPECT_STREQ(text, "Stand-in client: attach refused.");
    EXPECT_NE(GetDlgItem(box, IDOK), nullptr);
    EXPECT_EQ(GetDlgItem(box, IDNO), nullptr);
    PostMessageA(GetDlgItem(box, IDOK), BM_CLICK, 0, 0);

    // The window goes on, the panel hidden: nothing opened.
    const auto end = std::chrono::steady_clock::now() + kPatience;
    while (IsWindow(box) != FALSE && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_EQ(IsWindow(box), FALSE);
    EXPECT_EQ(IsWindowVisible(FindWindowExA(window, nullptr, "TPanel", nullptr)), FALSE);
    PostMessageA(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(program.exitCode(), 0U);
}

TEST(Win32Window, WithoutAClientLibraryShowsTheStartupFailureReport) {
    const Program program(false);
    HWND box = program.waitForWindow("#32770", "Application Error");
    ASSERT_NE(box, nullptr);
    char text[4096] = "";
    GetDlgItemTextA(box, kBoxTextId, text, sizeof text);
    const std::string report = text;
    EXPECT_EQ(report.rfind("Exception DatabaseError in module Project1.exe at ", 0), 0U) << report;
    EXPECT_NE(report.find(".\r\nInterBase library gds32.dll not found in the path. Please "
                          "install InterBase to use this functionality."),
              std::string::npos)
        << report;
    EXPECT_EQ(FindWindowA("TForm1", kCaption), nullptr);
    PostMessageA(GetDlgItem(box, IDOK), BM_CLICK, 0, 0);
    EXPECT_EQ(program.exitCode(), 1U);
}

std::string textOf(HWND control) {
    char text[4096] = "";
    SendMessageA(control, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
    return text;
}

// A click as the mouse makes it: the button's press and release in its middle,
// through the window's queue.
void clickWithTheMouse(HWND control) {
    RECT r{};
    GetClientRect(control, &r);
    const LPARAM middle = MAKELPARAM(r.right / 2, r.bottom / 2);
    PostMessageA(control, WM_LBUTTONDOWN, MK_LBUTTON, middle);
    PostMessageA(control, WM_LBUTTONUP, 0, middle);
}

std::string boxText(HWND box) {
    char text[4096] = "";
    GetDlgItemTextA(box, kBoxTextId, text, sizeof text);
    return text;
}

// Waits until the window is gone.
void waitUntilGone(HWND window) {
    const auto end = std::chrono::steady_clock::now() + kPatience;
    while (IsWindow(window) != FALSE && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// For tools/windows-real-client-test.sh, with the bridge to the real client library
// on the PATH: the refusal of a host that does not resolve, read on the thread that
// attached, names it letter for letter however short its name.
TEST(Win32Window, DISABLED_NamesTheHostThatDidNotAnswerLetterForLetter) {
    const Program program(testFolder());
    HWND window = program.waitForWindow("TForm1", kCaption);
    ASSERT_NE(window, nullptr);
    HWND patients = child(window, "C:\\Tirvo\\Quelmar\\Database\\Pazienti.GDB");
    ASSERT_NE(patients, nullptr);
    // A drive letter followed by no separator is a host's name to the client.
    for (const auto& [database, host] : {std::pair<std::string, std::string>{"C:x.GDB", "C"},
                                         {"AB:/x.fdb", "AB"},
                                         {"ABCDEF:/x.fdb", "ABCDEF"}}) {
        SCOPED_TRACE(database);
        SendMessageA(patients, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(database.c_str()));
        PostMessageA(child(window, "Apri Database"), BM_CLICK, 0, 0);
        HWND box = program.waitForWindow("#32770", "Project1");
        ASSERT_NE(box, nullptr);
        const std::string text = boxText(box);
        EXPECT_NE(text.find("Unable to complete network request to host \"" + host + "\""),
                  std::string::npos)
            << text;
        PostMessageA(GetDlgItem(box, IDOK), BM_CLICK, 0, 0);
        waitUntilGone(box);
    }
    PostMessageA(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(program.exitCode(), 0U);
}

// For tools/windows-real-client-test.sh: the program in $PROJECT1_WINDOW_HELD_PROGRAM
// (beside the credentials of a throwaway server) opens the patients database
// $PROJECT1_WINDOW_HELD_PATIENTS and the configuration database
// $PROJECT1_WINDOW_HELD_CONFIG, which a proxy holds for a few seconds before it
// reaches the server. The operator acts as soon as the panel shows, while the
// configuration side is still opening.
class HeldOpening : public testing::Test {
protected:
    void SetUp() override {
        folder_ = environment("PROJECT1_WINDOW_HELD_PROGRAM");
        patientsPath_ = environment("PROJECT1_WINDOW_HELD_PATIENTS");
        configPath_ = environment("PROJECT1_WINDOW_HELD_CONFIG");
        ASSERT_FALSE(folder_.empty() || patientsPath_.empty() || configPath_.empty())
            << "PROJECT1_WINDOW_HELD_PROGRAM, _PATIENTS and _CONFIG name no pair";
        program_ = std::make_unique<Program>(fs::path(folder_));
        window_ = program_->waitForWindow("TForm1", kCaption);
        ASSERT_NE(window_, nullptr);
        patients_ = child(window_, "C:\\Tirvo\\Quelmar\\Database\\Pazienti.GDB");
        config_ = child(window_, "C:\\Tirvo\\Quelmar\\Database\\Agenda.GDB");
        panel_ = FindWindowExA(window_, nullptr, "TPanel", nullptr);
        ASSERT_NE(patients_, nullptr);
        ASSERT_NE(config_, nullptr);
        ASSERT_NE(panel_, nullptr);
        SendMessageA(patients_, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(patientsPath_.c_str()));
        SendMessageA(config_, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(configPath_.c_str()));
    }
    void TearDown() override {
        if (program_ && window_ != nullptr) {
            PostMessageA(window_, WM_CLOSE, 0, 0);
            EXPECT_EQ(program_->exitCode(), 0U);
        }
    }

    // Presses "Apri Database" and waits until the panel shows: the patients side is
    // open, the configuration side is being held.
    void openUntilThePanelShows() {
        PostMessageA(child(window_, "Apri Database"), BM_CLICK, 0, 0);
        const auto end = std::chrono::steady_clock::now() + kPatience;
        while (IsWindowVisible(panel_) == FALSE && std::chrono::steady_clock::now() < end) {
            if (HWND box = FindWindowA("#32770", "Project1"); box != nullptr) {
                FAIL() << "opening the databases: " << boxText(box);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_NE(IsWindowVisible(panel_), FALSE);
    }

    std::string folder_;
    std::string patientsPath_;
    std::string configPath_;
    std::unique_ptr<Program> program_;
    HWND window_ = nullptr;
    HWND patients_ = nullptr;
    HWND config_ = nullptr;
    HWND panel_ = nullptr;
};

TEST_F(HeldOpening, DISABLED_AClickOnEseguiDuringTheOpeningBringsTheQuestionAfterIt) {
    openUntilThePanelShows();
    clickWithTheMouse(child(panel_, "Esegui"));

    // The question, once the opening has ended; No changes nothing.
    HWND question = program_->waitForWindow("#32770", nullptr, std::chrono::seconds(120));
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(textOf(question), texts::kConfirmationTitle) << boxText(question);
    EXPECT_EQ(boxText(question), texts::kConfirmText);
    ASSERT_NE(GetDlgItem(question, IDNO), nullptr);
    PostMessageA(GetDlgItem(question, IDNO), BM_CLICK, 0, 0);
    waitUntilGone(question);
    EXPECT_EQ(textOf(GetDlgItem(panel_, win32_window::kLabel3)), "Ultimo Numero utilizzato:");
}

TEST_F(HeldOpening, DISABLED_TextTypedDuringTheOpeningLandsAfterItWhereTheFocusIs) {
    // The focus in the configuration's path, all of it selected.
    PostMessageA(patients_, WM_KEYDOWN, VK_TAB, 0);
    PostMessageA(patients_, WM_KEYUP, VK_TAB, 0);
    const auto end = std::chrono::steady_clock::now() + kPatience;
    while (focusOf(program_->threadId()) != config_ && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_EQ(focusOf(program_->threadId()), config_);

    openUntilThePanelShows();
    const std::string typed = "Z:\\Altro.fdb";
    for (const char c : typed) {
        PostMessageA(config_, WM_CHAR, static_cast<unsigned char>(c), 1);
    }
    // The configuration's "...".
    clickWithTheMouse(GetDlgItem(window_, win32_window::kSpeedButton3));
    // While the opening goes on, nothing lands.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(textOf(config_), configPath_);

    // Then the text, replacing the selection, and after it the file dialog; what was
    // opened was what the edit said when it was pressed: no error came.
    HWND dialog = program_->waitForWindow("#32770", nullptr, std::chrono::seconds(120));
    ASSERT_NE(dialog, nullptr);
    EXPECT_NE(textOf(dialog), "Project1") << boxText(dialog);
    EXPECT_EQ(textOf(config_), typed);
    PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    waitUntilGone(dialog);
    EXPECT_EQ(textOf(config_), typed);
}

// The configuration side behind a proxy that never lets it through
// ($PROJECT1_WINDOW_HUNG_CONFIG): the window answers meanwhile, and a close ends the
// program at once, with the status of a close, instead of after the client's wait.
TEST_F(HeldOpening, DISABLED_ACloseWhileTheConfigurationHangsEndsTheProgramAtOnce) {
    const std::string hung = environment("PROJECT1_WINDOW_HUNG_CONFIG");
    ASSERT_FALSE(hung.empty()) << "PROJECT1_WINDOW_HUNG_CONFIG names no database";
    SendMessageA(config_, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(hung.c_str()));
    openUntilThePanelShows();
    DWORD_PTR answer = 0;
    EXPECT_NE(SendMessageTimeoutA(window_, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 5000, &answer), 0)
        << "the window did not answer while connecting";
    PostMessageA(window_, WM_CLOSE, 0, 0);
    EXPECT_EQ(program_->exitCode(), 0U);
    window_ = nullptr;
}

// For tools/windows-real-client-test.sh, which runs it with the bridge to the real
// client library on the PATH: the whole road of a renumbering through the window, on
// the pair in the Windows folder $PROJECT1_WINDOW_PAIR (Pazienti.fdb, Agenda.fdb).
// The script compares the databases with the Linux program's run afterwards.
TEST(Win32Window, DISABLED_RenumbersARealPair) {
    const char* pair = std::getenv("PROJECT1_WINDOW_PAIR");
    ASSERT_NE(pair, nullptr) << "PROJECT1_WINDOW_PAIR names no folder";
    // The build's own program, beside the delivered credentials and no client library.
    const Program program(testFolder());
    HWND window = program.waitForWindow("TForm1", kCaption);
    ASSERT_NE(window, nullptr);
    HWND patients = child(window, "C:\\Tirvo\\Quelmar\\Database\\Pazienti.GDB");
    HWND config = child(window, "C:\\Tirvo\\Quelmar\\Database\\Agenda.GDB");
    ASSERT_NE(patients, nullptr);
    ASSERT_NE(config, nullptr);
    const std::string folder = pair;
    for (const auto& [edit, path] : {std::pair{patients, folder + "\\Pazienti.fdb"},
                                     std::pair{config, folder + "\\Agenda.fdb"}}) {
        SendMessageA(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(path.c_str()));
        EXPECT_EQ(textOf(edit), path);
    }
    PostMessageA(child(window, "Apri Database"), BM_CLICK, 0, 0);

    // The panel shows once the patients database is open, and the operator clicks
    // "Esegui" then, while the configuration side may still be opening: the click
    // waits for the opening's end, and the question comes after it. A box instead
    // says why the opening failed.
    HWND panel = FindWindowExA(window, nullptr, "TPanel", nullptr);
    ASSERT_NE(panel, nullptr);
    const auto end = std::chrono::steady_clock::now() + kPatience;
    while (IsWindowVisible(panel) == FALSE && std::chrono::steady_clock::now() < end) {
        if (HWND box = FindWindowA("#32770", "Project1"); box != nullptr) {
            char text[4096] = "";
            GetDlgItemTextA(box, kBoxTextId, text, sizeof text);
            FAIL() << "opening the databases: " << text;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_NE(IsWindowVisible(panel), FALSE);
    EXPECT_NE(IsWindowEnabled(panel), FALSE);
    PostMessageA(child(panel, "Esegui"), BM_CLICK, 0, 0);

    // Whatever box comes, named by its caption and text.
    HWND question = program.waitForWindow("#32770", nullptr, std::chrono::seconds(120));
    ASSERT_NE(question, nullptr);
    char text[4096] = "";
    GetDlgItemTextA(question, kBoxTextId, text, sizeof text);
    EXPECT_EQ(textOf(question), texts::kConfirmationTitle) << text;
    EXPECT_STREQ(text, texts::kConfirmText);
    ASSERT_NE(GetDlgItem(question, IDNO), nullptr);
    PostMessageA(GetDlgItem(question, IDYES), BM_CLICK, 0, 0);

    // The run's end: its box over the label with the last code written.
    HWND finished = program.waitForWindow("#32770", "Project1", std::chrono::seconds(120));
    ASSERT_NE(finished, nullptr);
    GetDlgItemTextA(finished, kBoxTextId, text, sizeof text);
    // "Finito!" first, then where the report is, a file that is there.
    const std::string endText = text;
    const std::string reportPrefix = std::string(texts::kEndText) + "\r\n\r\nResoconto: ";
    ASSERT_EQ(endText.rfind(reportPrefix, 0), 0U) << endText;
    EXPECT_TRUE(fs::is_regular_file(endText.substr(reportPrefix.size()))) << endText;
    const std::string progress = textOf(GetDlgItem(panel, win32_window::kLabel3));
    const std::string prefix = texts::kProgressPrefix;
    EXPECT_EQ(progress.rfind(prefix, 0), 0U) << progress;
    EXPECT_GT(progress.size(), prefix.size()) << progress;
    std::printf("progress: %s\nend box: %s\n", progress.c_str(), text);
    PostMessageA(GetDlgItem(finished, IDOK), BM_CLICK, 0, 0);

    PostMessageA(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(program.exitCode(), 0U);
}

// For tools/windows/window-test.sh --screenshot: the window as it opens, its frame's
// place written as an ImageMagick geometry, held until the picture is taken.
TEST(Win32Window, DISABLED_HoldsTheWindowForAScreenshot) {
    const Program program(true);
    HWND window = program.waitForWindow("TForm1", kCaption);
    ASSERT_NE(window, nullptr);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    RECT frame{};
    GetWindowRect(window, &frame);
    const fs::path taken = testFolder() / "window-shot-taken";
    fs::remove(taken);
    {
        std::FILE* out = std::fopen((testFolder() / "window-rect.txt").string().c_str(), "w");
        ASSERT_NE(out, nullptr);
        std::fprintf(out, "%ldx%ld+%ld+%ld\n", frame.right - frame.left, frame.bottom - frame.top,
                     frame.left, frame.top);
        std::fclose(out);
    }
    const auto end = std::chrono::steady_clock::now() + kPatience;
    while (!fs::exists(taken) && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    PostMessageA(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(program.exitCode(), 0U);
}

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
