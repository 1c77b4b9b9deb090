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
//       why not.

#include <windows.h>
// After windows.h, which they need.
#include <objbase.h>
#include <shlobj.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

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
    std::fprintf(stderr,
                 "usage: installer_probe link FILE.lnk\n"
                 "       installer_probe close-window TITLE SECONDS\n"
                 "       installer_probe private FOLDER FILE\n");
    return 2;
}
