#include "window_win32/main_window.h"

#include <commctrl.h>

#include <algorithm>
#include <exception>
#include <iterator>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "database/credentials.h"
#include "platform/local_encoding.h"
#include "platform/process_end.h"
#include "platform/user_folders.h"
#include "texts/operator_texts.h"
#include "window_design/unit1_design.h"
#include "window_win32/boxes.h"
#include "window_win32/program_identity.h"
#include "window_win32/stop_request.h"

namespace win32_window {

namespace {

constexpr const char* kWindowClass = "TForm1";
constexpr const char* kPanelClass = "TPanel";
constexpr const char* kSpeedButtonClass = "TSpeedButton";
// "MS Sans Serif" 8 points at 96 pixels per inch: a character height of 11 pixels.
constexpr int kFontPixelHeight = 11;

// How a control follows the window's size (the original platform's anchors).
using Anchor = window_design::Anchors;

enum class Kind { Label, SpeedButton, Edit, Panel, PushButton, CheckBox };

struct ControlDesign {
    ControlId id;
    Kind kind;
    const char* name;
    ControlId parent;  // 0: the window
    RECT place;        // left, top, width, height
    Anchor anchor;
    const char* text;
    const char* toolTip;
};

// What the window's description says of the widget, with what only this window adds:
// its identifier and kind of control.
consteval ControlDesign designed(ControlId id, Kind kind, std::string_view name) {
    const window_design::Widget& widget = window_design::widget(name);
    const std::string_view parent = widget.parent;
    if (!parent.empty() && parent != "Panel1") {
        throw "a widget in a container this window does not know";
    }
    return {id,
            kind,
            widget.name,
            parent.empty() ? ControlId{} : kPanel1,
            {widget.x, widget.y, widget.width, widget.height},
            widget.anchors,
            widget.text,
            widget.toolTip};
}

// The form, in creation order, which is also the stacking and the tab order.
constexpr ControlDesign kControls[] = {
    designed(kLabel1, Kind::Label, "Label1"),
    designed(kSpeedButton1, Kind::SpeedButton, "SpeedButton1"),
    designed(kSpeedButton2, Kind::SpeedButton, "SpeedButton2"),
    designed(kLabel2, Kind::Label, "Label2"),
    designed(kSpeedButton3, Kind::SpeedButton, "SpeedButton3"),
    designed(kEdit1, Kind::Edit, "Edit1"),
    designed(kEdit4, Kind::Edit, "Edit4"),
    designed(kPanel1, Kind::Panel, "Panel1"),
    designed(kLabel3, Kind::Label, "Label3"),
    designed(kButton2, Kind::PushButton, "Button2"),
    designed(kCheckBox1, Kind::CheckBox, "CheckBox1"),
};

// Every widget of the description, in its order.
consteval bool followsTheDescription() {
    if (std::size(kControls) != std::size(window_design::kWidgets)) {
        return false;
    }
    for (std::size_t i = 0; i < std::size(kControls); ++i) {
        if (std::string_view(kControls[i].name) != window_design::kWidgets[i].name) {
            return false;
        }
    }
    return true;
}
static_assert(followsTheDescription(), "the controls must be the description's, in its order");

constexpr const char* kCaption = window_design::kForm.text;
constexpr POINT kDesignPosition{window_design::kForm.x, window_design::kForm.y};
constexpr SIZE kDesignClientSize{window_design::kForm.width, window_design::kForm.height};

// The Win32 API passes handles and pointers in its integer parameters and results.
template <typename T>
T fromInteger(LONG_PTR value) {
    return reinterpret_cast<T>(value);  // NOLINT(performance-no-int-to-ptr)
}

HFONT makeFont(int weight) {
    // The negative height asks for the height of the characters; a positive one would mean the
    // whole cell, with its internal leading, and give smaller letters.
    return CreateFontA(-kFontPixelHeight, 0, 0, 0, weight, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                       OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                       DEFAULT_PITCH | FF_DONTCARE, "MS Sans Serif");
}

std::string windowText(HWND window) {
    // One byte more than the length, for the terminating zero that GetWindowTextA writes. The
    // resize then cuts the string to the characters really copied, since the reported length may
    // be larger than the text.
    std::string text(static_cast<std::size_t>(GetWindowTextLengthA(window)) + 1, '\0');
    text.resize(static_cast<std::size_t>(
        GetWindowTextA(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

// Labels size themselves to their text.
void fitToText(HWND label) {
    // The width is measured with the label's own font, so WM_SETFONT has to come before this call.
    const std::string text = windowText(label);
    HDC dc = GetDC(label);
    const auto previous =
        SelectObject(dc, fromInteger<HGDIOBJ>(SendMessageA(label, WM_GETFONT, 0, 0)));
    SIZE extent{};
    GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &extent);
    // The device context gets its former font back before it is released; a font still selected
    // there could not be deleted properly.
    SelectObject(dc, previous);
    ReleaseDC(label, dc);
    // The height stays the design's, that of the face: a substitute may be a pixel
    // shorter.
    RECT r{};
    GetClientRect(label, &r);
    SetWindowPos(label, nullptr, 0, 0, extent.cx, r.bottom,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Reports a click the way the system's own buttons do, with the identifier, BN_CLICKED and the
// button's handle. onMessage needs that handle: it drops commands whose lParam is zero.
void sendClick(HWND button) {
    SendMessageA(GetParent(button), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(button), BN_CLICKED),
                 reinterpret_cast<LPARAM>(button));
}

// The panel: a raised bevel of one pixel; its controls' commands go to the window.
LRESULT CALLBACK panelProcedure(HWND panel, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_COMMAND:
            // A control notifies its direct parent only, so without this the clicks on the panel's
            // button would end here and not reach onCommand.
            return SendMessageA(GetParent(panel), message, wParam, lParam);
        case WM_PAINT: {
            PAINTSTRUCT paint{};
            HDC dc = BeginPaint(panel, &paint);
            RECT r{};
            GetClientRect(panel, &r);
            DrawEdge(dc, &r, BDR_RAISEDINNER, BF_RECT);
            EndPaint(panel, &paint);
            return 0;
        }
        default:
            return DefWindowProcA(panel, message, wParam, lParam);
    }
}

// The speed button: a button that never takes the keyboard focus. Its window bytes
// hold the font and whether it is drawn pressed.
constexpr int kFontSlot = 0;
// The second slot follows the first. With 8-byte pointers the font is at 0 and this flag at 8,
// inside the 16 bytes that registerClasses reserves; another slot needs a larger cbWndExtra.
constexpr int kPressedSlot = static_cast<int>(sizeof(LONG_PTR));

void drawSpeedButton(HWND button) {
    PAINTSTRUCT paint{};
    HDC dc = BeginPaint(button, &paint);
    RECT r{};
    GetClientRect(button, &r);
    const bool pressed = GetWindowLongPtrA(button, kPressedSlot) != 0;
    const bool enabled = IsWindowEnabled(button) != FALSE;
    DrawFrameControl(dc, &r, DFC_BUTTON,
                     DFCS_BUTTONPUSH | (pressed ? DFCS_PUSHED : 0U) |
                         (enabled ? 0U : static_cast<UINT>(DFCS_INACTIVE)));
    // The text moves one pixel right and down with the pushed face.
    if (pressed) {
        OffsetRect(&r, 1, 1);
    }
    const std::string text = windowText(button);
    const auto previous =
        SelectObject(dc, fromInteger<HGDIOBJ>(GetWindowLongPtrA(button, kFontSlot)));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &r,
              DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(dc, previous);
    EndPaint(button, &paint);
}

// Repaints only on a change, as it is called for each mouse move while the button is held.
void setPressed(HWND button, bool pressed) {
    if ((GetWindowLongPtrA(button, kPressedSlot) != 0) != pressed) {
        SetWindowLongPtrA(button, kPressedSlot, pressed ? 1 : 0);
        InvalidateRect(button, nullptr, FALSE);
    }
}

bool pointerInside(HWND button, LPARAM lParam) {
    RECT r{};
    GetClientRect(button, &r);
    // With the mouse captured the pointer may be left of or above the button, and its coordinates
    // are then negative. The cast to short restores the sign: a low word of 65531 is -5, not a
    // point far to the right.
    const POINT p{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    return PtInRect(&r, p) != FALSE;
}

LRESULT CALLBACK speedButtonProcedure(HWND button, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_SETFONT:
            SetWindowLongPtrA(button, kFontSlot, static_cast<LONG_PTR>(wParam));
            return 0;
        case WM_GETFONT:
            return GetWindowLongPtrA(button, kFontSlot);
        case WM_PAINT:
            drawSpeedButton(button);
            return 0;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            // The capture brings the moves and the release here even when the pointer has left the
            // button, so a press can be abandoned by releasing outside.
            SetCapture(button);
            setPressed(button, true);
            return 0;
        case WM_MOUSEMOVE:
            if (GetCapture() == button) {
                setPressed(button, pointerInside(button, lParam));
            }
            return 0;
        case WM_LBUTTONUP:
            if (GetCapture() == button) {
                // Tested first, because the click depends on where the button was released. The
                // capture is given up before the click is sent: its handler may open a dialog,
                // which needs the mouse.
                const bool inside = pointerInside(button, lParam);
                ReleaseCapture();
                if (inside) {
                    sendClick(button);
                }
            }
            return 0;
        case WM_CAPTURECHANGED:
            // Reached through ReleaseCapture as well as when another window takes the mouse, so
            // the button does not stay drawn as pressed in either case.
            setPressed(button, false);
            return 0;
        case BM_CLICK:
            sendClick(button);
            return 0;
        case WM_ENABLE:
        case WM_SETTEXT: {
            // The default procedure stores a new text first; the repaint after it then shows the
            // new state.
            const LRESULT result = DefWindowProcA(button, message, wParam, lParam);
            InvalidateRect(button, nullptr, TRUE);
            return result;
        }
        default:
            return DefWindowProcA(button, message, wParam, lParam);
    }
}

void registerClasses(HINSTANCE instance, WNDPROC windowProcedure, HICON icon) {
    WNDCLASSEXA window{};
    window.cbSize = sizeof window;
    window.lpfnWndProc = windowProcedure;
    window.hInstance = instance;
    window.hIcon = icon;
    window.hCursor = LoadCursorA(nullptr, fromInteger<LPCSTR>(32512));  // IDC_ARROW
    window.hbrBackground = fromInteger<HBRUSH>(COLOR_BTNFACE + 1);
    window.lpszClassName = kWindowClass;
    WNDCLASSEXA panel = window;
    panel.lpfnWndProc = panelProcedure;
    panel.hIcon = nullptr;
    panel.lpszClassName = kPanelClass;
    WNDCLASSEXA speedButton = panel;
    speedButton.lpfnWndProc = speedButtonProcedure;
    speedButton.cbWndExtra = 2 * static_cast<int>(sizeof(LONG_PTR));
    speedButton.lpszClassName = kSpeedButtonClass;
    // The bevel runs along the panel's whole edge: resized, it is drawn again whole,
    // or the old edge's lines would stay where the system only paints what is new.
    panel.style = CS_HREDRAW | CS_VREDRAW;
    for (const WNDCLASSEXA* windowClass : {&window, &panel, &speedButton}) {
        // A second window in the same process finds its classes there.
        if (RegisterClassExA(windowClass) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
            throw std::system_error(static_cast<int>(GetLastError()), std::system_category(),
                                    "RegisterClassEx");
        }
    }
}

struct ClassAndStyle {
    const char* windowClass;
    DWORD style;
    DWORD extendedStyle;
};

// Gives what is particular to a kind; createControls adds WS_CHILD and, except for the panel,
// WS_VISIBLE.
ClassAndStyle classAndStyle(Kind kind) {
    switch (kind) {
        case Kind::Label:
            return {"STATIC", SS_LEFT | SS_NOPREFIX, 0};
        case Kind::SpeedButton:
            return {kSpeedButtonClass, 0, 0};
        case Kind::Edit:
            return {"EDIT", WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE};
        case Kind::Panel:
            // Disabled and hidden until a database is open; its controls are in the
            // window's tab order.
            return {kPanelClass, WS_DISABLED, WS_EX_CONTROLPARENT};
        case Kind::PushButton:
            return {"BUTTON", WS_TABSTOP | BS_PUSHBUTTON, 0};
        case Kind::CheckBox:
            return {"BUTTON", WS_TABSTOP | BS_AUTOCHECKBOX, 0};
    }
    // Reached only by a value outside the enumeration.
    return {"STATIC", 0, 0};
}

}  // namespace

MainWindow::MainWindow(HINSTANCE instance, const std::filesystem::path& applicationFolder)
    : instance_(instance) {
    icon_ = LoadIconA(instance_, "MAINICON");
    registerClasses(instance_, windowProcedure, icon_);
    const DWORD style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
    const DWORD extendedStyle = WS_EX_CONTROLPARENT;
    // The design gives the client area; the frame is the system's.
    RECT outer{0, 0, kDesignClientSize.cx, kDesignClientSize.cy};
    AdjustWindowRectEx(&outer, style, FALSE, extendedStyle);
    window_ = CreateWindowExA(extendedStyle, kWindowClass, kCaption, style, kDesignPosition.x,
                              kDesignPosition.y, outer.right - outer.left, outer.bottom - outer.top,
                              nullptr, nullptr, instance_, this);
    if (window_ == nullptr) {
        throw std::system_error(static_cast<int>(GetLastError()), std::system_category(),
                                "CreateWindowEx");
    }
    font_ = makeFont(FW_NORMAL);
    boldFont_ = makeFont(FW_BOLD);
    SendMessageA(window_, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
    try {
        createControls();
        form_ = std::make_unique<renumbering::PracticeForm>(
            *this, platform::userDataFolder(), [applicationFolder] {
                return db::loadCredentialsSetting(platform::userConfigFolder(), applicationFolder,
                                                  PROJECT1_CREDENTIALS_TEMPLATE);
            });
    } catch (...) {
        DestroyWindow(window_);
        DeleteObject(font_);
        DeleteObject(boldFont_);
        throw;
    }
    // Named when a server refuses the credentials.
    form_->databases().opening.credentialsFile =
        platform::localText(db::credentialsFile(platform::userConfigFolder(), applicationFolder));
    form_->databases().setAttachRunner(
        [this](const std::function<void()>& attach) { attachWhileTheWindowRuns(attach); });
    form_->create();
}

void MainWindow::attachWhileTheWindowRuns(const std::function<void()>& attach) {
    HANDLE finished = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (finished == nullptr) {
        attach();
        return;
    }
    std::thread worker([&attach, finished] {
        attach();
        SetEvent(finished);
    });
    attaching_ = true;
    // The events of every window of the thread, but the operator's input to this one,
    // which waits for the end of the handler.
    while (MsgWaitForMultipleObjects(1, &finished, FALSE, INFINITE, QS_ALLINPUT) ==
           WAIT_OBJECT_0 + 1) {
        MSG message{};
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE) != FALSE) {
            if (message.message == WM_QUIT) {
                PostQuitMessage(static_cast<int>(message.wParam));
                break;
            }
            if (isInputForThisWindow(message)) {
                heldInput_.keep(message);
            } else if (IsDialogMessageA(window_, &message) == FALSE) {
                TranslateMessage(&message);
                DispatchMessageA(&message);
            }
        }
    }
    attaching_ = false;
    worker.join();
    CloseHandle(finished);
}

bool MainWindow::isInputForThisWindow(const MSG& message) const {
    return HeldInput::isHeld(message) && message.hwnd != nullptr &&
           (message.hwnd == window_ || IsChild(window_, message.hwnd) != FALSE);
}

MainWindow::~MainWindow() {
    // The connections still open close with the form, and tell the window nothing.
    form_.reset();
    setStopWindow(nullptr);
    // After an ordinary close the window has already been destroyed in onClose, and only the fonts
    // are left to free.
    if (IsWindow(window_) != FALSE) {
        DestroyWindow(window_);
    }
    // The fonts go after the window, whose controls draw with them.
    DeleteObject(font_);
    DeleteObject(boldFont_);
}

void MainWindow::createControls() {
    tooltip_ =
        CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr,
                        WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, CW_USEDEFAULT, CW_USEDEFAULT,
                        CW_USEDEFAULT, CW_USEDEFAULT, window_, nullptr, instance_, nullptr);
    for (const ControlDesign& design : kControls) {
        const ClassAndStyle kind = classAndStyle(design.kind);
        const HWND parent = design.parent == ControlId{} ? window_ : control(design.parent);
        const DWORD visible = design.kind == Kind::Panel ? 0 : WS_VISIBLE;
        HWND created = CreateWindowExA(kind.extendedStyle, kind.windowClass, design.text,
                                       WS_CHILD | visible | kind.style, design.place.left,
                                       design.place.top, design.place.right, design.place.bottom,
                                       parent, fromInteger<HMENU>(design.id), instance_, nullptr);
        if (created == nullptr) {
            throw std::system_error(static_cast<int>(GetLastError()), std::system_category(),
                                    "CreateWindowEx");
        }
        const HFONT font = design.id == kButton2 ? boldFont_ : font_;
        SendMessageA(created, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        if (design.kind == Kind::Label) {
            fitToText(created);
        }
        if (design.kind == Kind::Edit) {
            // No length limit.
            SendMessageA(created, EM_SETLIMITTEXT, 0, 0);
        }
        if (design.kind == Kind::CheckBox) {
            SendMessageA(created, BM_SETCHECK, BST_CHECKED, 0);
        }
        if (*design.toolTip != '\0' && tooltip_ != nullptr) {
            TTTOOLINFOA tool{};
            tool.cbSize = sizeof tool;
            tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
            tool.hwnd = window_;
            tool.uId = reinterpret_cast<UINT_PTR>(created);
            tool.lpszText = const_cast<char*>(design.toolTip);
            SendMessageA(tooltip_, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool));
        }
    }
}

// Finds a control by its identifier, or gives null when it does not exist or the window has gone.
// Callers that may run during the shutdown have to check for null.
HWND MainWindow::control(ControlId id) const {
    if (window_ == nullptr) {
        return nullptr;
    }
    HWND found = GetDlgItem(window_, id);
    // GetDlgItem looks only among direct children, so the controls on the panel need a second
    // search there. The panel itself is left out, as its absence leaves nowhere else to look.
    if (found == nullptr && id != kPanel1) {
        found = GetDlgItem(GetDlgItem(window_, kPanel1), id);
    }
    return found;
}

// Works from the design's places and not from the current ones, so repeated resizing does not add
// up errors. At 563 by 265, dx is 100: an edit field grows from 345 to 445, the "..." buttons move
// from 352 to 452, and the panel lies at top 224, 563 wide.
void MainWindow::followClientSize(int width, int height) {
    const int dx = width - kDesignClientSize.cx;
    for (const ControlDesign& design : kControls) {
        // Controls on the panel move with it, and those anchored left and top keep their place.
        if (design.parent != ControlId{} || design.anchor == Anchor::LeftTop) {
            continue;
        }
        const RECT& p = design.place;
        RECT r{p.left, p.top, p.right, p.bottom};
        switch (design.anchor) {
            case Anchor::LeftTopRight:
                // Stops at zero for a narrow window: at a width of 100, dx is -363 and 345 - 363
                // would give -18.
                r.right = std::max(0L, p.right + dx);
                break;
            case Anchor::TopRight:
                r.left = p.left + dx;
                break;
            case Anchor::Bottom:
                r = {0, height - p.bottom, width, p.bottom};
                break;
            case Anchor::LeftTop:
                break;
        }
        SetWindowPos(control(design.id), nullptr, r.left, r.top, r.right, r.bottom,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

int MainWindow::run(int showCommand) {
    running_ = true;
    setStopWindow(window_);
    ShowWindow(window_, showCommand);
    UpdateWindow(window_);
    // The focus in the first control of the tab order, its whole text selected.
    focus_ = control(kEdit1);
    SetFocus(focus_);
    SendMessageA(focus_, EM_SETSEL, 0, -1);
    if (stopRequested()) {
        PostMessageA(window_, WM_CLOSE, 0, 0);
    }
    MSG message{};
    for (;;) {
        // What waited for the end of a connect's handler comes first, one message at a
        // time: each may start a handler of its own.
        if (!heldInput_.empty()) {
            heldInput_.deliverOne(window_);
            continue;
        }
        if (GetMessageA(&message, nullptr, 0, 0) <= 0) {
            break;
        }
        // Tab and Shift+Tab between the controls, Space on a button.
        if (IsWindow(window_) != FALSE && IsDialogMessageA(window_, &message) != FALSE) {
            continue;
        }
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return static_cast<int>(message.wParam);
}

// The system calls this for each message to the window. The object's address travels in the
// window's user data from WM_NCCREATE on.
LRESULT CALLBACK MainWindow::windowProcedure(HWND window, UINT message, WPARAM wParam,
                                             LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const auto* creation = fromInteger<const CREATESTRUCTA*>(lParam);
        auto* created = static_cast<MainWindow*>(creation->lpCreateParams);
        // CreateWindowExA has not returned yet, and the messages it sends after this one already
        // reach onMessage, which needs the handle.
        created->window_ = window;
        SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(created));
    }
    auto* self = fromInteger<MainWindow*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    // Some messages arrive before WM_NCCREATE, when no object is attached yet.
    if (self == nullptr) {
        return DefWindowProcA(window, message, wParam, lParam);
    }
    // Nothing may unwind through the system's dispatch: an error that some handler
    // let go is shown as the form shows its own, and the window goes on.
    try {
        return self->onMessage(message, wParam, lParam);
    } catch (const std::exception& error) {
        self->showError(texts::boxText(error.what()));
    }
    return 0;
}

LRESULT MainWindow::onMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_SIZE:
            // A minimized window reports a size of zero, which would squeeze the controls for
            // nothing.
            if (wParam != SIZE_MINIMIZED) {
                followClientSize(LOWORD(lParam), HIWORD(lParam));
            }
            return 0;
        case WM_COMMAND:
            // BN_CLICKED is 0, the value that a menu command also has in its high word, so the
            // handle in lParam is what shows that a control sent this.
            if (lParam != 0 && HIWORD(wParam) == BN_CLICKED) {
                onCommand(LOWORD(wParam));
            }
            return 0;
        case WM_ACTIVATE:
            // The focus comes back where it was when the window is activated again.
            if (LOWORD(wParam) == WA_INACTIVE) {
                // Only a child of this window is remembered, so focus_ does not come to point at a
                // control elsewhere.
                if (HWND focus = GetFocus(); focus != nullptr && IsChild(window_, focus)) {
                    focus_ = focus;
                }
            } else if (focus_ != nullptr && IsWindowVisible(focus_) != FALSE) {
                // Returns without the default handling, which would put the focus on the window
                // itself. A control on the hidden panel is passed over by the visibility test.
                SetFocus(focus_);
                return 0;
            }
            break;
        case WM_CLOSE:
            onClose();
            return 0;
        case WM_DESTROY:
            setStopWindow(nullptr);
            // Not for a window that never ran: a quit message would close the
            // start-up failure report at once.
            if (running_) {
                PostQuitMessage(0);
            }
            return 0;
        default:
            break;
    }
    return DefWindowProcA(window_, message, wParam, lParam);
}

// Starts the entry that belongs to a button and afterwards carries out a close that came in the
// meantime. In the line for kButton2, execute stands on the left of the || so that the run takes
// place even when closePending_ is already set.
void MainWindow::onCommand(int id) {
    // Clicks can come only to a window whose form exists; during construction and destruction
    // there is none.
    if (!form_) {
        return;
    }
    if (id == kSpeedButton1 || id == kSpeedButton3) {
        // The button's Tag: 1 the patients' side, 2 the configuration's.
        form_->chooseFile(id == kSpeedButton1 ? renumbering::DatabaseSide::Patients
                                              : renumbering::DatabaseSide::Config);
    } else if (id == kSpeedButton2) {
        // May come back here through nested messages: attaching turns a message loop of its own in
        // attachWhileTheWindowRuns.
        form_->openDatabases();
    } else if (id == kButton2) {
        // Stopped by a request: the window closes as the request meant.
        closePending_ = form_->execute() || closePending_;
    } else {
        return;
    }
    // A command that arrived from within another entry still finds the form busy and leaves the
    // close to the outer one. The close is posted, so it is handled after this command has
    // returned.
    if (closePending_ && !form_->busy()) {
        closePending_ = false;
        PostMessageA(window_, WM_CLOSE, 0, 0);
    }
}

// Distinguishes three states: attaching, when the process ends at once if the form agrees; another
// entry running, when the close is put off; and idle, when the form is asked and the window
// destroyed.
void MainWindow::onClose() {
    if (attaching_) {
        bool canClose = true;
        form_->closeQuery(canClose);
        // The connect comes before anything is written: the program ends now, with a
        // close's status, and leaves the attach call to the process's end.
        if (canClose) {
            // Destroying the window would not end the program here, because
            // attachWhileTheWindowRuns still has to join the worker.
            platform::endProcessNow(0);
        }
        return;
    }
    // A box of a running entry turns the event loop; the window closes when the entry
    // has ended.
    if (form_ && form_->busy()) {
        // onCommand posts the close again once the form is no longer busy.
        closePending_ = true;
        return;
    }
    bool canClose = true;
    if (form_) {
        form_->closeQuery(canClose);
    }
    if (canClose) {
        DestroyWindow(window_);
    }
}

// The patients' path is in kEdit1, the configuration's in kEdit4; setPathText uses the same
// pairing.
std::string MainWindow::pathText(renumbering::DatabaseSide side) {
    return windowText(control(side == renumbering::DatabaseSide::Patients ? kEdit1 : kEdit4));
}

void MainWindow::setPathText(renumbering::DatabaseSide side, const std::string& path) {
    SetWindowTextA(control(side == renumbering::DatabaseSide::Patients ? kEdit1 : kEdit4),
                   path.c_str());
}

void MainWindow::showPanel(bool shown) {
    // At the end the connections close after the window has gone.
    HWND panel = control(kPanel1);
    if (panel == nullptr) {
        return;
    }
    // The focus moves out before the panel is disabled and hidden. Otherwise it would stay in a
    // control that takes no keys, and the keyboard would seem dead.
    if (!shown && IsChild(panel, GetFocus()) != FALSE) {
        SetFocus(control(kEdit1));
    }
    EnableWindow(panel, shown ? TRUE : FALSE);
    // SW_SHOWNA shows the panel without activating it, so the focus stays where the operator has
    // it.
    ShowWindow(panel, shown ? SW_SHOWNA : SW_HIDE);
}

void MainWindow::setProgressText(const std::string& text) {
    HWND label = control(kLabel3);
    // The label goes with the window, while the form can still report afterwards.
    if (label == nullptr) {
        return;
    }
    SetWindowTextA(label, text.c_str());
    // The label is fitted again after the new text is set; a longer number would otherwise be cut
    // off at the old width.
    fitToText(label);
    // The run does not return to the event loop until it ends.
    RedrawWindow(GetParent(label), nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

bool MainWindow::updateAppointmentsChecked() {
    return SendMessageA(control(kCheckBox1), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

// Once a stop was requested the program is closing: a box would keep it waiting for
// an answer nobody is there to give.
bool MainWindow::confirm(const std::string& question) {
    // After a stop request the answer is false, the same as No, and the box is not shown.
    return !stopRequested() && confirmationBox(window_, question);
}

void MainWindow::showMessage(const std::string& text) {
    if (!stopRequested()) {
        messageBox(window_, applicationTitle(), text);
    }
}

void MainWindow::showError(const std::string& text) {
    if (!stopRequested()) {
        errorBox(window_, applicationTitle(), text);
    }
}

std::optional<std::string> MainWindow::chooseFile(const std::string& initialDir,
                                                  const std::string& proposedFileName) {
    // A stop request gives the same empty result as a cancelled dialog, so the caller needs no
    // separate case.
    if (stopRequested()) {
        return std::nullopt;
    }
    return openFileDialog(window_, initialDir, proposedFileName);
}

bool MainWindow::stopRequested() {
    // The namespace has to be written out: the bare name would find this member and call it
    // without end.
    return win32_window::stopRequested();
}

}  // namespace win32_window
