#include "tests/windows/live_component.h"

namespace {
LRESULT CALLBACK plain_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    return DefWindowProcW(window, message, wparam, lparam);
}

const wchar_t* parent_class() {
    static const wchar_t* name = [] {
        WNDCLASSW window_class = {};
        window_class.lpfnWndProc = plain_window_proc;
        window_class.hInstance = GetModuleHandleW(nullptr);
        window_class.lpszClassName = L"nelk_test_parent";
        window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
        RegisterClassW(&window_class);
        return L"nelk_test_parent";
    }();
    return name;
}
}  // namespace

parent_window::parent_window(int width, int height) {
    handle = CreateWindowExW(0, parent_class(), L"panel test", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0, width,
                             height, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    ShowWindow(handle, SW_SHOW);
    UpdateWindow(handle);
}

parent_window::~parent_window() {
    if (handle) DestroyWindow(handle);
}

HWND shared_parent(int index) {
    static parent_window* parents[4] = {};
    if (!parents[index]) parents[index] = new parent_window();
    return parents[index]->handle;
}

live_component::live_component(int vis_services)
    : player(std::make_unique<scripted_player>(vis_services)),
      loader(std::make_unique<component_loader>(component_path_beside_program(), &player->registry)) {}

HWND live_component::open_window(panel_interface& panel, HWND parent, window_position position) {
    HWND window = panel.create_or_move_window(parent, host, position);
    if (window) {
        ShowWindow(window, SW_SHOW);
        UpdateWindow(window);
    }
    return window;
}

uint32_t window_pixel(HWND window, int x, int y) {
    HDC dc = GetDC(window);
    const COLORREF colour = GetPixel(dc, x, y);
    ReleaseDC(window, dc);
    return uint32_t(GetRValue(colour)) << 16 | uint32_t(GetGValue(colour)) << 8 | GetBValue(colour);
}

void tick(HWND panel_window) { SendMessageW(panel_window, WM_TIMER, 0x8931123A, 0); }
