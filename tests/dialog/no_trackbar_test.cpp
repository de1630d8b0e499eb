// A process in which the trackbar class is not registered: the dialog cannot be made, and
// opening it still answers true and leaves nothing behind. (Wine's user32 loads the common
// controls on demand for their class names, so the class is taken away once loaded.) The same
// count first sees the dialog while the class is still there.
#include <gtest/gtest.h>

#include <windows.h>

#include "component/settings_dialog_wiring.h"
#include "host/module_state.h"
#include "panel/spectrum_panel.h"
#include "tests/support/win32_objects.h"

TEST(NoTrackbarTest, OpeningAnswersTrueAndLeavesNoDialog) {
    HMODULE common_controls = LoadLibraryW(L"comctl32.dll");
    ASSERT_TRUE(common_controls);
    WNDCLASSW info;
    ASSERT_TRUE(GetClassInfoW(common_controls, L"msctls_trackbar32", &info));

    set_module_instance(GetModuleHandleW(nullptr));
    wire_settings_dialog();
    counted_ptr<spectrum_panel> panel;
    panel.assign(new spectrum_panel());
    ASSERT_EQ(count_thread_windows(), 0u);

    // With the class: the dialog and its 30 controls (and the combo box's parts) are there.
    EXPECT_TRUE(panel->show_settings_dialog(nullptr));
    EXPECT_GT(count_thread_windows(), 30u) << "the count sees a dialog that was made";
    panel->close_settings_dialogs();
    ASSERT_EQ(count_thread_windows(), 0u);

    ASSERT_TRUE(UnregisterClassW(L"msctls_trackbar32", common_controls));
    EXPECT_TRUE(panel->show_settings_dialog(nullptr));
    EXPECT_TRUE(panel->settings_dialogs.empty());
    EXPECT_EQ(count_thread_windows(), 0u) << "no dialog, not even a hidden one";
}
