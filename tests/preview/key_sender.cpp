// Plays the user at the preview's window: waits for it, then sends the keys on the command
// line one after another, each followed by a pause, and prints the window's title after each.
// Arguments: pairs of a key (plus, minus, space) and milliseconds to wait after it.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>

namespace {
HWND found = nullptr;

BOOL CALLBACK look_at(HWND window, LPARAM) {
    wchar_t title[200];
    if (GetWindowTextW(window, title, 200) && std::wcsncmp(title, L"Nelk Spectrum analyser preview - gain", 37) == 0) {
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
        const WPARAM key = std::strcmp(argv[i], "plus") == 0 ? VK_ADD : std::strcmp(argv[i], "minus") == 0 ? VK_SUBTRACT : VK_SPACE;
        PostMessageW(found, WM_KEYDOWN, key, 0);
        Sleep(DWORD(std::atoi(argv[i + 1])));
        print_title();
    }
    return 0;
}
