// Plays the user at the preview's window: waits for it and for the first spectrum's loudest
// level in its title, then sends the keys on the command line one after another, each
// followed by a pause, and prints the window's title before the first and after each.
// Each key is handled by the time it is sent (SendMessage), so the title printed is the one
// the key made. Prints how long the preview stood paused between the two presses of Space,
// by the time each was handled.
// Arguments: pairs of a key (plus, minus, space, stop for S, auto for A, quit for Q) and
// milliseconds to wait after it; or "lit" and a deadline in milliseconds: wait until the title
// shows a loudest level again (a spectrum has been shown), polling, then print it; or "dialog"
// and a deadline: wait until a dialog box is open, polling, then print its title.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "bench/win32/clock.h"

namespace {
HWND found = nullptr;

BOOL CALLBACK look_at(HWND window, LPARAM) {
    wchar_t title[200];
    if (GetWindowTextW(window, title, 200) && std::wcsncmp(title, L"Nelk Spectrum analyser preview - ", 33) == 0) {
        found = window;
        return FALSE;
    }
    return TRUE;
}

// Whether the title shows a loudest level, from a spectrum of the playing audio.
bool shows_a_level() {
    wchar_t title[200] = L"";
    GetWindowTextW(found, title, 200);
    return std::wcsstr(title, L" - loudest ") != nullptr;
}

HWND dialog = nullptr;

BOOL CALLBACK look_for_dialog(HWND window, LPARAM) {
    wchar_t name[16];
    if (IsWindowVisible(window) && GetClassNameW(window, name, 16) && std::wcscmp(name, L"#32770") == 0) {
        dialog = window;
        return FALSE;
    }
    return TRUE;
}

// Prints a window's text in UTF-8, whatever the code page.
void print_text(const char* what, HWND window) {
    wchar_t text[200] = L"";
    if (window) GetWindowTextW(window, text, 200);
    char utf8[800] = "";
    WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8, sizeof utf8, nullptr, nullptr);
    std::printf("%s: %s\n", what, window ? utf8 : "none");
    std::fflush(stdout);
}

void print_title() { print_text("title", found); }

WPARAM key_named(const char* name) {
    if (std::strcmp(name, "plus") == 0) return VK_ADD;
    if (std::strcmp(name, "minus") == 0) return VK_SUBTRACT;
    if (std::strcmp(name, "auto") == 0) return 'A';
    if (std::strcmp(name, "quit") == 0) return 'Q';
    if (std::strcmp(name, "stop") == 0) return 'S';
    return VK_SPACE;
}
}  // namespace

int main(int argc, char** argv) {
    // A deadline for a loaded machine: Wine may take long to start the preview.
    const DWORD started = GetTickCount();
    while (!found && GetTickCount() - started < 300000) {
        EnumWindows(look_at, 0);
        if (!found) Sleep(50);
    }
    if (!found) {
        std::printf("no preview window\n");
        return 1;
    }
    while (!shows_a_level() && GetTickCount() - started < 300000) Sleep(50);
    print_title();
    double paused_at = -1;
    for (int i = 1; i + 1 < argc; i += 2) {
        const DWORD milliseconds = DWORD(std::atoi(argv[i + 1]));
        if (std::strcmp(argv[i], "dialog") == 0) {
            const DWORD start = GetTickCount();
            while (!dialog && GetTickCount() - start < milliseconds) {
                EnumWindows(look_for_dialog, 0);
                if (!dialog) Sleep(20);
            }
            print_text("dialog", dialog);
            continue;
        }
        if (std::strcmp(argv[i], "lit") == 0) {
            const DWORD start = GetTickCount();
            while (!shows_a_level() && GetTickCount() - start < milliseconds) Sleep(20);
            print_title();
            continue;
        }
        const WPARAM key = key_named(argv[i]);
        DWORD_PTR ignored;
        if (!SendMessageTimeoutW(found, WM_KEYDOWN, key, 0, SMTO_NORMAL, 300000, &ignored)) {
            std::printf("the preview did not take the key %s\n", argv[i]);
            return 1;
        }
        if (key == VK_SPACE) {
            const double now = seconds_now();
            if (paused_at < 0) {
                paused_at = now;
            } else {
                std::printf("paused: %.3f s\n", now - paused_at);
                paused_at = -1;
            }
        }
        print_title();
        Sleep(milliseconds);
    }
    return 0;
}
