// Dialogs never outlive their panel: the panel closes them when its window goes and when it
// is deleted, so that a dialog (or a change it has already posted) never reaches a panel or
// window that is gone. And no GDI or USER objects are left over many dialogs.
#include "tests/dialog/live_panel_fixture.h"

#include "tests/support/win32_objects.h"

namespace {
using DialogLifetimeTest = LivePanelTest;
}  // namespace

TEST_F(DialogLifetimeTest, DestroyingThePanelWindowClosesDialogsOwnedElsewhere) {
    open_window();
    top_window other_owner;
    ASSERT_TRUE(panel->show_settings_dialog(other_owner.handle));
    ASSERT_EQ(panel->settings_dialogs.size(), 1u);
    HWND dialog = panel->settings_dialogs[0];
    EXPECT_EQ(GetWindow(dialog, GW_OWNER), other_owner.handle);

    type_into(dialog, IDC_EDIT_RED, L"9");  // a change posted, not yet applied
    panel->destroy_window();
    EXPECT_FALSE(IsWindow(dialog));
    EXPECT_TRUE(panel->settings_dialogs.empty());
    pump_pending_messages();
    EXPECT_EQ(panel->renderer.display_color, 0u) << "the queued change died with its dialog";
}

TEST_F(DialogLifetimeTest, DeletingThePanelClosesItsDialogs) {
    // A panel without a window: changes are kept for its next window and nothing is drawn.
    HWND dialog = create_dialog(top->handle);
    ASSERT_NE(dialog, nullptr);
    type_into(dialog, IDC_EDIT_GREEN, L"5");
    click(dialog, IDC_SHOW_TICKS);
    choose_frame_style(dialog, 1);
    pump_pending_messages();
    EXPECT_EQ(panel->renderer.display_color, make_color(0, 5, 0));
    EXPECT_EQ(panel->renderer.show_ticks, 0u);
    EXPECT_EQ(panel->frame_style, frame_sunken);
    EXPECT_EQ(panel->renderer.pixels, nullptr) << "no bitmap drawn without a window";

    type_into(dialog, IDC_EDIT_GREEN, L"6");  // posted to a dialog that goes with the panel
    panel_ref.reset();
    EXPECT_FALSE(IsWindow(dialog));
    pump_pending_messages();
}

TEST_F(DialogLifetimeTest, ADialogClosedWithItsOwnerLeavesThePanelsList) {
    open_window();
    auto owner = std::make_unique<top_window>();
    HWND dialog = create_dialog(owner->handle);
    ASSERT_EQ(panel->settings_dialogs, (std::vector<HWND>{dialog}));
    owner.reset();
    EXPECT_FALSE(IsWindow(dialog));
    EXPECT_TRUE(panel->settings_dialogs.empty());
}

TEST_F(DialogLifetimeTest, NoObjectsLeftOverManyDialogs) {
    open_window();
    auto one_dialog = [&](HWND dialog) {
        type_into(dialog, IDC_EDIT_RED, L"1");
        click(dialog, IDC_SWATCH_FIRST + 1);
        click(dialog, IDC_SHOW_TICKS);
        draw_item(dialog, IDC_SWATCH_FIRST, ODS_FOCUS, 8, 8);
        pump_pending_messages();
        SendMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    };
    one_dialog(create_dialog(top->handle));  // first use may allocate for good
    pump_pending_messages();
    const size_t gdi = count_gdi_objects(), windows = count_thread_windows();
    for (int i = 0; i < 100; ++i) one_dialog(create_dialog(top->handle));
    // Shown dialogs as "Configure..." makes them; each takes Wine seconds to unmap, so a few.
    for (int i = 0; i < 3; ++i) one_dialog(configure_through_menu());
    pump_pending_messages();
    EXPECT_EQ(count_gdi_objects(), gdi);
    EXPECT_EQ(count_thread_windows(), windows);
    EXPECT_TRUE(panel->settings_dialogs.empty());
}
