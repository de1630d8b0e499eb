/*
 * Drives the dialog's controls with messages sent straight to their window procedures, so a helper
 * returns once its input has been handled. Whatever the dialog posts in response stays queued
 * until the caller pumps messages.
 */
#include "tests/dialog/dialog_harness.h"

#include <commctrl.h>

#include "dialog/dialog_ids.h"
#include "standins/component_loader.h"
#include "tests/support/readback_surface.h"

// Loaded on the first call and never freed; a failed load stays null and is not retried.
HMODULE component_module() {
    static HMODULE module = LoadLibraryW(component_path_beside_program().c_str());
    return module;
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
    // One message per key, so typing "128" passes through "1" and "12" on the way.
    for (wchar_t key : keys) SendMessageW(edit, WM_CHAR, key, 1);
}

void press_key(HWND control, UINT virtual_key) {
    SendMessageW(control, WM_KEYDOWN, virtual_key, 1);
    // Bits 30 and 31 mark the key as previously down and now released; the low 1 is the repeat
    // count.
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
        // Moves add up: 3 steps of 4 end 12 pixels from the thumb's centre.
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
    // Null when the template has no such control; the dialog still gets the id.
    item.hwndItem = GetDlgItem(dialog, id);
    item.hDC = surface.dc;
    item.rcItem = {0, 0, width, height};
    SendMessageW(dialog, WM_DRAWITEM, static_cast<WPARAM>(id), reinterpret_cast<LPARAM>(&item));
    return surface.pixels();
}

void click(HWND dialog, int id) { SendDlgItemMessageW(dialog, id, BM_CLICK, 0, 0); }

void choose_frame_style(HWND dialog, int item) {
    HWND combo = GetDlgItem(dialog, IDC_FRAME_STYLE);
    // CB_SETCURSEL sends no CBN_SELCHANGE itself, so the next line must.
    SendMessageW(combo, CB_SETCURSEL, WPARAM(item), 0);
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDC_FRAME_STYLE, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
}

