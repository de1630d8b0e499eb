#include "tests/dialog/dialog_harness.h"

#include "tests/support/readback_surface.h"

#include <commctrl.h>

#include "tests/support/win32_objects.h"

void register_common_controls() {
    INITCOMMONCONTROLSEX controls = {sizeof(controls), ICC_BAR_CLASSES};
    InitCommonControlsEx(&controls);
}

HMODULE component_module() {
    static HMODULE module = [] {
        wchar_t program[MAX_PATH];
        const DWORD length = GetModuleFileNameW(nullptr, program, MAX_PATH);
        std::wstring path(program, length);
        path = path.substr(0, path.find_last_of(L"\\/") + 1) + L"foo_uie_vis_nelk.dll";
        return LoadLibraryW(path.c_str());
    }();
    return module;
}

namespace {
LRESULT CALLBACK plain_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    return DefWindowProcW(window, message, wparam, lparam);
}

const wchar_t* top_window_class() {
    static const wchar_t* name = [] {
        WNDCLASSW window_class = {};
        window_class.lpfnWndProc = plain_window_proc;
        window_class.hInstance = GetModuleHandleW(nullptr);
        window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        window_class.lpszClassName = L"nelk_dialog_test_top";
        RegisterClassW(&window_class);
        return window_class.lpszClassName;
    }();
    return name;
}
}  // namespace

top_window::top_window(bool visible, int width, int height) {
    const DWORD style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | (visible ? WS_VISIBLE : 0);
    handle = CreateWindowExW(0, top_window_class(), L"test", style, 0, 0, width, height, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    pump_messages();
}

top_window::~top_window() {
    if (IsWindow(handle)) DestroyWindow(handle);
    pump_messages();
}

std::wstring control_text(HWND dialog, int id) {
    wchar_t text[64] = {};
    GetDlgItemTextW(dialog, id, text, 64);
    return text;
}

int trackbar_position(HWND dialog, int id) {
    return static_cast<int>(SendDlgItemMessageW(dialog, id, TBM_GETPOS, 0, 0));
}

void type_into(HWND dialog, int id, const std::wstring& keys) {
    HWND edit = GetDlgItem(dialog, id);
    SetFocus(edit);
    SendMessageW(edit, EM_SETSEL, 0, -1);
    for (wchar_t key : keys) SendMessageW(edit, WM_CHAR, key, 1);
}

void press_key(HWND control, UINT virtual_key) {
    SendMessageW(control, WM_KEYDOWN, virtual_key, 1);
    SendMessageW(control, WM_KEYUP, virtual_key, 0xC0000001);
}

void drag_thumb(HWND trackbar, int steps, int dx) {
    RECT thumb = {};
    SendMessageW(trackbar, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
    int x = (thumb.left + thumb.right) / 2;
    const int y = (thumb.top + thumb.bottom) / 2;
    SetFocus(trackbar);
    SendMessageW(trackbar, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    for (int i = 0; i < steps; ++i) {
        x += dx;
        SendMessageW(trackbar, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, y));
    }
    SendMessageW(trackbar, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
}

std::vector<uint32_t> draw_item(HWND dialog, int id, UINT item_state, int width, int height) {
    readback_surface surface(width, height);
    DRAWITEMSTRUCT item = {};
    item.CtlType = ODT_BUTTON;
    item.CtlID = static_cast<UINT>(id);
    item.itemAction = ODA_DRAWENTIRE;
    item.itemState = item_state;
    item.hwndItem = GetDlgItem(dialog, id);
    item.hDC = surface.dc;
    item.rcItem = {0, 0, width, height};
    SendMessageW(dialog, WM_DRAWITEM, static_cast<WPARAM>(id), reinterpret_cast<LPARAM>(&item));
    return surface.pixels();
}

void click(HWND dialog, int id) { SendDlgItemMessageW(dialog, id, BM_CLICK, 0, 0); }

uint32_t to_rgb_pixel(COLORREF color) {
    return (GetRValue(color) << 16) | (GetGValue(color) << 8) | GetBValue(color);
}
