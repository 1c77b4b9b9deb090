// What the installer test (tools/windows-installer-test.sh) asks of Windows itself,
// run under wine:
//
//   installer_probe link FILE.lnk
//       prints the shortcut's target and its icon file, a line each, as the shell
//       reads them (IShellLinkW), in UTF-8;
//   installer_probe close-window TITLE SECONDS
//       waits up to SECONDS for a top-level window titled TITLE (FindWindowA), asks
//       it to close (WM_CLOSE) and prints "closed"; status 1 if none came;
//   installer_probe private FOLDER FILE
//       judges the folder and the file in it as the program judges its data folder
//       and its credentials setting (the user's alone), and prints "owner-only" or
//       why not;
//   installer_probe wait-window TITLE SECONDS
//       waits up to SECONDS for a top-level window titled TITLE and prints "shown";
//       status 1 if none came;
//   installer_probe uninstall TITLE SECONDS
//       drives an uninstaller's window whose title begins with TITLE, as an operator
//       would: confirms, waits for the end (a title that ends in "completata"),
//       prints the lines of its details list, one each, in UTF-8, and closes it;
//       status 1 if that does not come within SECONDS.

#include <windows.h>
// After windows.h, which they need.
#include <commctrl.h>
#include <objbase.h>
#include <shlobj.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "platform/private_files.h"

namespace {

std::string utf8(const wchar_t* text) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1) {
        return {};
    }
    std::string bytes(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, bytes.data(), size, nullptr, nullptr);
    bytes.pop_back();
    return bytes;
}

std::wstring wide(const char* text) {
    const int size = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    std::wstring chars(static_cast<std::size_t>(size > 0 ? size : 1), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text, -1, chars.data(), size);
    chars.pop_back();
    return chars;
}

int printLink(const char* file) {
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {
        std::fprintf(stderr, "CoInitializeEx failed\n");
        return 1;
    }
    int status = 1;
    IShellLinkW* link = nullptr;
    IPersistFile* persisted = nullptr;
    if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                   reinterpret_cast<void**>(&link))) &&
        SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&persisted))) &&
        SUCCEEDED(persisted->Load(wide(file).c_str(), STGM_READ))) {
        wchar_t target[MAX_PATH] = L"";
        wchar_t icon[MAX_PATH] = L"";
        int iconIndex = 0;
        if (SUCCEEDED(link->GetPath(target, MAX_PATH, nullptr, SLGP_RAWPATH)) &&
            SUCCEEDED(link->GetIconLocation(icon, MAX_PATH, &iconIndex))) {
            std::printf("%s\n%s\n", utf8(target).c_str(), utf8(icon).c_str());
            status = 0;
        }
    }
    if (status != 0) {
        std::fprintf(stderr, "%s: not a shortcut that can be read\n", file);
    }
    if (persisted != nullptr) {
        persisted->Release();
    }
    if (link != nullptr) {
        link->Release();
    }
    CoUninitialize();
    return status;
}

int closeWindow(const char* title, const char* seconds) {
    const ULONGLONG until = GetTickCount64() + std::strtoull(seconds, nullptr, 10) * 1000;
    do {
        if (HWND window = FindWindowA(nullptr, title)) {
            PostMessageA(window, WM_CLOSE, 0, 0);
            std::printf("closed\n");
            return 0;
        }
        Sleep(100);
    } while (GetTickCount64() < until);
    std::fprintf(stderr, "no window titled \"%s\" within %s s\n", title, seconds);
    return 1;
}

int judgePrivate(const char* folder, const char* file) {
    try {
        platform::requirePrivateFolder(folder);
        platform::readPrivateFile(file, std::size_t{1} << 16);
    } catch (const std::exception& error) {
        std::printf("not owner-only: %s\n", error.what());
        return 1;
    }
    std::printf("owner-only\n");
    return 0;
}

int waitWindow(const char* title, const char* seconds) {
    const ULONGLONG until = GetTickCount64() + std::strtoull(seconds, nullptr, 10) * 1000;
    do {
        if (FindWindowA(nullptr, title) != nullptr) {
            std::printf("shown\n");
            return 0;
        }
        Sleep(100);
    } while (GetTickCount64() < until);
    std::fprintf(stderr, "no window titled \"%s\" within %s s\n", title, seconds);
    return 1;
}

std::wstring windowText(HWND window) {
    wchar_t text[512] = L"";
    GetWindowTextW(window, text, 512);
    return text;
}

struct TitleSearch {
    std::wstring prefix;
    HWND found = nullptr;
};

HWND windowTitledFrom(const std::wstring& prefix) {
    TitleSearch search{prefix};
    EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
            auto* searching = reinterpret_cast<TitleSearch*>(data);
            if (IsWindowVisible(window) && windowText(window).rfind(searching->prefix, 0) == 0) {
                searching->found = window;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HWND listViewIn(HWND window) {
    HWND found = nullptr;
    EnumChildWindows(
        window,
        [](HWND child, LPARAM data) -> BOOL {
            wchar_t name[64] = L"";
            GetClassNameW(child, name, 64);
            if (std::wcscmp(name, WC_LISTVIEWW) == 0) {
                *reinterpret_cast<HWND*>(data) = child;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

// The items of another process's list view: the request and its answer live in that
// process's memory.
std::vector<std::wstring> listItems(HWND list) {
    std::vector<std::wstring> items;
    DWORD processId = 0;
    GetWindowThreadProcessId(list, &processId);
    HANDLE process =
        OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, processId);
    if (process == nullptr) {
        return items;
    }
    constexpr std::size_t kChars = 1024;
    void* remote = VirtualAllocEx(process, nullptr, sizeof(LVITEMW) + kChars * sizeof(wchar_t),
                                  MEM_COMMIT, PAGE_READWRITE);
    if (remote != nullptr) {
        auto* remoteText = reinterpret_cast<wchar_t*>(static_cast<char*>(remote) + sizeof(LVITEMW));
        const auto count = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) {
            LVITEMW item{};
            item.mask = LVIF_TEXT;
            item.iItem = i;
            item.pszText = remoteText;
            item.cchTextMax = kChars;
            std::vector<wchar_t> text(kChars, L'\0');
            if (WriteProcessMemory(process, remote, &item, sizeof item, nullptr) == 0) {
                break;
            }
            SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(i),
                         reinterpret_cast<LPARAM>(remote));
            if (ReadProcessMemory(process, remoteText, text.data(), kChars * sizeof(wchar_t),
                                  nullptr) == 0) {
                break;
            }
            text.back() = L'\0';
            items.emplace_back(text.data());
        }
        VirtualFreeEx(process, remote, 0, MEM_RELEASE);
    }
    CloseHandle(process);
    return items;
}

// The dialog's first button: "Disinstalla" on the confirmation, "Chiudi" at the end.
void pressFirstButton(HWND window) {
    if (HWND button = GetDlgItem(window, IDOK)) {
        PostMessageW(window, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                     reinterpret_cast<LPARAM>(button));
    }
}

int runUninstaller(const char* title, const char* seconds) {
    const ULONGLONG until = GetTickCount64() + std::strtoull(seconds, nullptr, 10) * 1000;
    const std::wstring prefix = wide(title);
    HWND window = nullptr;
    while (window == nullptr && GetTickCount64() < until) {
        window = windowTitledFrom(prefix);
        Sleep(100);
    }
    if (window == nullptr) {
        std::fprintf(stderr, "no window titled \"%s...\" within %s s\n", title, seconds);
        return 1;
    }
    pressFirstButton(window);
    const std::wstring done = L"completata";
    for (;;) {
        const std::wstring caption = windowText(window);
        if (caption.size() >= done.size() &&
            caption.compare(caption.size() - done.size(), done.size(), done) == 0) {
            break;
        }
        if (GetTickCount64() >= until || IsWindow(window) == 0) {
            std::fprintf(stderr, "the uninstaller did not end within %s s\n", seconds);
            return 1;
        }
        Sleep(100);
    }
    for (const std::wstring& item : listItems(listViewIn(window))) {
        std::printf("%s\n", utf8(item.c_str()).c_str());
    }
    pressFirstButton(window);
    return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc == 3 && std::strcmp(argv[1], "link") == 0) {
        return printLink(argv[2]);
    }
    if (argc == 4 && std::strcmp(argv[1], "close-window") == 0) {
        return closeWindow(argv[2], argv[3]);
    }
    if (argc == 4 && std::strcmp(argv[1], "private") == 0) {
        return judgePrivate(argv[2], argv[3]);
    }
    if (argc == 4 && std::strcmp(argv[1], "wait-window") == 0) {
        return waitWindow(argv[2], argv[3]);
    }
    if (argc == 4 && std::strcmp(argv[1], "uninstall") == 0) {
        return runUninstaller(argv[2], argv[3]);
    }
    std::fprintf(stderr,
                 "usage: installer_probe link FILE.lnk\n"
                 "       installer_probe close-window TITLE SECONDS\n"
                 "       installer_probe private FOLDER FILE\n"
                 "       installer_probe wait-window TITLE SECONDS\n"
                 "       installer_probe uninstall TITLE SECONDS\n");
    return 2;
}
