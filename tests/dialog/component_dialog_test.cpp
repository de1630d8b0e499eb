// The dialog in the built component, reached as the panel framework reaches it: a panel from
// the factory, its window in a visible host window, "Configure..." from its menu node.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include "dialog/dialog_ids.h"
#include "standins/byte_streams.h"
#include "standins/component_loader.h"
#include "standins/framework_objects.h"
#include "standins/message_pump.h"
#include "standins/scripted_player.h"
#include "tests/dialog/dialog_harness.h"

namespace {
BOOL CALLBACK find_settings_dialog(HWND window, LPARAM found) {
    wchar_t caption[64] = {};
    GetWindowTextW(window, caption, 64);
    if (std::wstring(caption) != L"Nelk Spectrum Configuration") return TRUE;
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
}

}  // namespace

TEST(ComponentDialogTest, ConfigureRecolourSunkenTicksAndClose) {
    register_common_controls();
    scripted_player player;
    component_loader component(component_path_beside_program(), &player.registry);
    ASSERT_TRUE(component.loaded());
    counted_ptr<panel_interface> panel = component.create_panel();
    ASSERT_TRUE(panel);
    top_window frame(true, 400, 200);
    counted_ptr<panel_host> host = recording_panel_host::make();
    HWND window = panel->create_or_move_window(frame.handle, host, {0, 0, 160, 60});
    ASSERT_NE(window, nullptr);
    ShowWindow(window, SW_SHOW);

    kept_menu menu;
    panel->add_menu_items(menu);
    ASSERT_EQ(menu.nodes.size(), 1u);
    menu.nodes[0]->execute();
    HWND dialog = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), find_settings_dialog, reinterpret_cast<LPARAM>(&dialog));
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(IsWindowVisible(dialog));
    EXPECT_EQ(control_text(dialog, IDC_EDIT_RED), L"0");  // the creation background is black

    click(dialog, IDC_SHOW_TICKS);  // ticks off: the whole window shows the background
    HWND blue = GetDlgItem(dialog, IDC_TRACK_BLUE);
    SetFocus(blue);
    press_key(blue, VK_NEXT);
    pump_pending_messages();
    UpdateWindow(window);
    RECT client;
    GetClientRect(window, &client);
    EXPECT_EQ(window_pixel(window, client.right / 2, client.bottom / 2), 0x00000Au);

    choose_frame_style(dialog, 1);
    EXPECT_EQ(GetWindowLongW(window, GWL_EXSTYLE) & (WS_EX_CLIENTEDGE | WS_EX_STATICEDGE), WS_EX_CLIENTEDGE);

    SendMessageW(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
    pump_pending_messages();
    EXPECT_FALSE(IsWindow(dialog));

    byte_writer block;
    never_abort abort;
    panel->write_settings(block, abort);
    const std::vector<uint8_t> want = {1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0, 0, 0, 10, 0, 0, 0, 0, 0};
    EXPECT_EQ(block.bytes, want);  // sunken, white full level, blue 10 background, no ticks

    // A dialog left open goes with the panel's window.
    menu.nodes[0]->execute();
    dialog = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), find_settings_dialog, reinterpret_cast<LPARAM>(&dialog));
    ASSERT_NE(dialog, nullptr);
    panel->destroy_window();
    EXPECT_FALSE(IsWindow(dialog));
    menu.nodes.clear();
    panel.reset();
}
