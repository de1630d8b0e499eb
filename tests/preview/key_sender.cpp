// Plays the user at the preview's window: waits for it, then sends the keys on the command
// line one after another, each followed by a pause, and prints the window's title after each.
// Arguments: pairs of a key (plus, minus, space, auto for A, quit for Q) and milliseconds to
// wait after it; or "lit" and a deadline in milliseconds: wait until the title shows a loudest
// level above 0 (a spectrum has been shown), polling, then print it.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>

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

void print_title() {
    wchar_t title[200] = L"";
    GetWindowTextW(found, title, 200);
    std::printf("title: %ls\n", title);
    std::fflush(stdout);
}

bool shows_a_level() {
    wchar_t title[200] = L"";
    GetWindowTextW(found, title, 200);
    const wchar_t* loudest = std::wcsstr(title, L" - loudest ");
    return loudest && std::wcstod(loudest + 11, nullptr) > 0.0;
}

WPARAM key_named(const char* name) {
    if (std::strcmp(name, "plus") == 0) return VK_ADD;
    if (std::strcmp(name, "minus") == 0) return VK_SUBTRACT;
    if (std::strcmp(name, "auto") == 0) return 'A';
    if (std::strcmp(name, "quit") == 0) return 'Q';
    return VK_SPACE;
}
}  // namespace

int main(int argc, char** argv) {
    for (int tries = 0; !found && tries < 300; ++tries) {
        EnumWindows(look_at, 0);
        if (!found) Sleep(50);
    }
    if (!found) {
        std::printf("no preview window\n");
        return 1;
    }
    print_title();
    for (int i = 1; i + 1 < argc; i += 2) {
        const DWORD milliseconds = DWORD(std::atoi(argv[i + 1]));
        if (std::strcmp(argv[i], "lit") == 0) {
            const DWORD start = GetTickCount();
            while (!shows_a_level() && GetTickCount() - start < milliseconds) Sleep(20);
        } else {
            PostMessageW(found, WM_KEYDOWN, key_named(argv[i]), 0);
            Sleep(milliseconds);
        }
        print_title();
    }
    return 0;
}
