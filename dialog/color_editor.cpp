/*
 * Runs the editor's controls inside their hosting dialog. A typed number or a scroll first brings
 * a channel's edit box and trackbar together, then sync_channels works out the other colour side
 * from the trackbars, stores the colour as user data of the preview and the selected swatch, and
 * posts the change. Painting follows later, when the invalidated buttons send WM_DRAWITEM and
 * on_draw_item reads those colours back. WM_INITDIALOG has to pass through here before any colour
 * is loaded, because it sets the trackbar ranges.
 */
#include "dialog/color_editor.h"

#include <commctrl.h>

#include "dialog/color_convert.h"
#include "dialog/dialog_ids.h"
#include "host/fpu_state.h"

namespace {
// An edit box's id plus this is its trackbar's id, e.g. hue 3003 + 6 = 3009; it holds while both
// groups of ids keep the same channel order.
constexpr int trackbar_offset = IDC_TRACK_RED - IDC_EDIT_RED;  // 6
constexpr int channel_page_size = 10;
constexpr int edit_text_limit = 6;

LONG_PTR user_data(HWND dialog, int id) {
    HWND control = GetDlgItem(dialog, id);
    return control ? GetWindowLongPtrW(control, GWLP_USERDATA) : 0;
}

void set_user_data(HWND dialog, int id, LONG_PTR value) {
    if (HWND control = GetDlgItem(dialog, id)) SetWindowLongPtrW(control, GWLP_USERDATA, value);
}

// Messages to the controls run their procedures, and the hooks of the thread: outside the
// component's floating-point state.
LRESULT send_item_message(HWND dialog, int id, UINT message, WPARAM wparam, LPARAM lparam) {
    return with_host_fpu_state([&] { return SendDlgItemMessageW(dialog, id, message, wparam, lparam); });
}

void set_item_number(HWND dialog, int id, UINT value) {
    with_host_fpu_state([&] { SetDlgItemInt(dialog, id, value, FALSE); });
}

LRESULT trackbar_position(HWND dialog, int id) { return send_item_message(dialog, id, TBM_GETPOS, 0, 0); }

void set_trackbar_position(HWND dialog, int id, LPARAM position) {
    send_item_message(dialog, id, TBM_SETPOS, TRUE, position);
}

void invalidate_control(HWND dialog, int id) {
    if (HWND control = GetDlgItem(dialog, id)) InvalidateRect(control, nullptr, FALSE);
}

bool is_swatch(int id) { return id >= IDC_SWATCH_FIRST && id <= IDC_SWATCH_LAST; }
bool is_channel_edit(int id) { return id >= IDC_EDIT_RED && id <= IDC_EDIT_BRIGHTNESS; }
bool is_channel_trackbar(int id) { return id >= IDC_TRACK_RED && id <= IDC_TRACK_BRIGHTNESS; }

// Draws no characters: ETO_OPAQUE fills the rectangle with the background colour, so no brush has
// to be made and freed.
void fill_item(const DRAWITEMSTRUCT& item, color_value color) {
    SetBkColor(item.hDC, color);
    ExtTextOutW(item.hDC, 0, 0, ETO_OPAQUE, &item.rcItem, L"", 0, nullptr);
}

void on_init_dialog(HWND dialog) {
    for (int id = IDC_TRACK_RED; id <= IDC_TRACK_BRIGHTNESS; ++id) {
        // The hue limit keeps hsb_to_rgb in its six sectors, since 359 / 60 = 5. A trackbar starts
        // out with the range 0 to 100 and would cut a position of 255 to 100, so this comes before
        // any colour is set.
        const int maximum = id == IDC_TRACK_HUE ? 359 : 255;
        send_item_message(dialog, id, TBM_SETRANGE, FALSE, MAKELPARAM(0, maximum));
        send_item_message(dialog, id, TBM_SETPAGESIZE, 0, channel_page_size);
    }
    for (int id = IDC_EDIT_RED; id <= IDC_EDIT_BRIGHTNESS; ++id)
        send_item_message(dialog, id, EM_LIMITTEXT, edit_text_limit, 0);
    set_user_data(dialog, IDC_EDIT_RED, 0);
}

// Only the focused box is read, so the text the editor itself writes never feeds back.
void on_channel_edit_changed(HWND dialog, int id) {
    HWND edit = GetDlgItem(dialog, id);
    if (!edit || GetFocus() != edit) return;
    // An empty box gives 0. A number above the range is cut by the trackbar: 999 typed for red
    // sets 255, while the box keeps showing 999 because sync_channels rewrites only the HSB side.
    const UINT value = with_host_fpu_state([&] { return GetDlgItemInt(dialog, id, nullptr, FALSE); });
    set_trackbar_position(dialog, id + trackbar_offset, static_cast<LPARAM>(value));
    sync_channels(dialog, id < IDC_EDIT_HUE, true);
}

void on_command(HWND dialog, int id, UINT code) {
    if (is_channel_edit(id) && code == EN_CHANGE)
        on_channel_edit_changed(dialog, id);
    else if (is_swatch(id))
        select_swatch(dialog, id - IDC_SWATCH_FIRST);
}

void on_hscroll(HWND dialog, UINT request, HWND trackbar) {
    // TB_THUMBPOSITION ends a drag whose TB_THUMBTRACK messages were already handled, and
    // TB_ENDTRACK ends other moves, so acting on them would post the same colour again.
    if (request == TB_THUMBPOSITION || request == TB_ENDTRACK) return;
    if (!trackbar) return;
    const int id = GetDlgCtrlID(trackbar);
    if (!is_channel_trackbar(id) || GetDlgItem(dialog, id) != trackbar) return;
    const UINT position = static_cast<UINT>(with_host_fpu_state([&] { return SendMessageW(trackbar, TBM_GETPOS, 0, 0); }));
    set_item_number(dialog, id - trackbar_offset, position);
    sync_channels(dialog, id < IDC_TRACK_HUE, true);
}

void on_draw_item(HWND dialog, int id, const DRAWITEMSTRUCT* item) {
    if (!item) return;
    if (id == IDC_PREVIEW) {
        fill_item(*item, static_cast<color_value>(user_data(dialog, IDC_PREVIEW)));
    } else if (is_swatch(id)) {
        const int index = id - IDC_SWATCH_FIRST;
        fill_item(*item, get_swatch_color(dialog, index));
        if (item->itemState & ODS_FOCUS) DrawFocusRect(item->hDC, &item->rcItem);
        if (index == get_selected_swatch(dialog)) {
            // Right and bottom are exclusive, so this is a 2 by 2 pixel mark; inverting sets it
            // off without choosing a colour for it.
            const RECT selection_mark = {3, 3, 5, 5};
            InvertRect(item->hDC, &selection_mark);
        }
    }
}
}  // namespace

void editor_handle_message(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_INITDIALOG: on_init_dialog(dialog); break;
        case WM_COMMAND: on_command(dialog, LOWORD(wparam), HIWORD(wparam)); break;
        case WM_HSCROLL: on_hscroll(dialog, LOWORD(wparam), reinterpret_cast<HWND>(lparam)); break;
        case WM_DRAWITEM:
            on_draw_item(dialog, static_cast<int>(wparam), reinterpret_cast<const DRAWITEMSTRUCT*>(lparam));
            break;
        default: break;
    }
}

int get_selected_swatch(HWND dialog) { return static_cast<int>(user_data(dialog, IDC_EDIT_RED)); }

color_value get_swatch_color(HWND dialog, int index) {
    return static_cast<color_value>(user_data(dialog, IDC_SWATCH_FIRST + index));
}

void set_channel_controls(HWND dialog, bool rgb_side, uint16_t first, uint8_t second, uint8_t third) {
    const int base = rgb_side ? IDC_EDIT_RED : IDC_EDIT_HUE;
    const UINT values[] = {first, second, third};
    for (int i = 0; i < 3; ++i) set_trackbar_position(dialog, base + trackbar_offset + i, values[i]);
    for (int i = 0; i < 3; ++i) set_item_number(dialog, base + i, values[i]);
}

// Reads positions rather than box text, so the values are already within range and fit the casts.
// Only the opposite side is rewritten, leaving the number being typed alone: with RGB 0, 255, 0
// the HSB side becomes 120, 255, 255.
void sync_channels(HWND dialog, bool from_rgb, bool notify) {
    rgb_channels rgb;
    if (from_rgb) {
        rgb = {static_cast<uint8_t>(trackbar_position(dialog, IDC_TRACK_RED)),
               static_cast<uint8_t>(trackbar_position(dialog, IDC_TRACK_GREEN)),
               static_cast<uint8_t>(trackbar_position(dialog, IDC_TRACK_BLUE))};
        const auto shown_hue = static_cast<uint16_t>(trackbar_position(dialog, IDC_TRACK_HUE));
        const hsb_channels hsb = rgb_to_hsb(rgb.red, rgb.green, rgb.blue, shown_hue);
        set_channel_controls(dialog, false, hsb.hue, hsb.saturation, hsb.brightness);
    } else {
        rgb = hsb_to_rgb(static_cast<uint16_t>(trackbar_position(dialog, IDC_TRACK_HUE)),
                         static_cast<uint8_t>(trackbar_position(dialog, IDC_TRACK_SATURATION)),
                         static_cast<uint8_t>(trackbar_position(dialog, IDC_TRACK_BRIGHTNESS)));
        set_channel_controls(dialog, true, rgb.red, rgb.green, rgb.blue);
    }

    const color_value color = make_color(rgb.red, rgb.green, rgb.blue);
    set_user_data(dialog, IDC_PREVIEW, static_cast<LONG_PTR>(color));
    invalidate_control(dialog, IDC_PREVIEW);

    const int index = get_selected_swatch(dialog);
    set_user_data(dialog, IDC_SWATCH_FIRST + index, static_cast<LONG_PTR>(color));
    invalidate_control(dialog, IDC_SWATCH_FIRST + index);

    // Posted, not sent, so the dialog acts on it after this handler returns. It passes through the
    // editor's on_command too, where 3099 lies just past the last swatch id and is ignored.
    if (notify)
        PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(ID_COLOR_CHANGED, index), static_cast<LPARAM>(color));
}

void select_swatch(HWND dialog, int index) {
    const int previous = get_selected_swatch(dialog);
    if (index == previous) return;
    // Must come before sync_channels, which writes the loaded colour to the selected swatch; with
    // the old index still in place it would overwrite the previous swatch's colour.
    set_user_data(dialog, IDC_EDIT_RED, index);
    invalidate_control(dialog, IDC_SWATCH_FIRST + previous);

    const color_value color = get_swatch_color(dialog, index);
    set_channel_controls(dialog, true, static_cast<uint8_t>(red_of(color)), static_cast<uint8_t>(green_of(color)),
                         static_cast<uint8_t>(blue_of(color)));
    sync_channels(dialog, true, false);
}

void set_swatch_color(HWND dialog, int index, color_value color) {
    set_user_data(dialog, IDC_SWATCH_FIRST + index, static_cast<LONG_PTR>(color));
    if (index != get_selected_swatch(dialog)) return;
    set_channel_controls(dialog, true, static_cast<uint8_t>(red_of(color)), static_cast<uint8_t>(green_of(color)),
                         static_cast<uint8_t>(blue_of(color)));
    sync_channels(dialog, true, false);
}
