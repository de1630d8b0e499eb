// The real settings dialog (the template linked into this program) on a stand-in panel: the
// program links the dialog's code and not the panel's, and the stand-in records every call
// the dialog makes through settings_panel_api.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "dialog/dialog_ids.h"
#include "dialog/settings_dialog.h"
#include "dialog/settings_dialog_proc.h"
#include "dialog/settings_panel_api.h"
#include "host/module_state.h"
#include "standins/message_pump.h"
#include "tests/dialog/dialog_harness.h"

namespace {
struct standin_panel {
    // In order: frame style, full-level colour, display colour, ticks. The channels differ enough
    // that a mix-up of the two colours shows in the checks.
    panel_settings settings = {frame_sunken, make_color(10, 20, 30), make_color(200, 0, 0), 0};
    std::vector<HWND> open_dialogs;
    std::vector<std::string> calls;  // every change and list call, in order
};

// The pointer must be the very one given to open_settings_dialog, since nothing here checks its
// type.
standin_panel& as_standin(void* panel) { return *static_cast<standin_panel*>(panel); }

// Prints six digits with blue first, because red is the low byte: red 200, green 7, blue 0 becomes
// "0007C8".
std::string hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%06X", unsigned(value));
    return text;
}

// The dialog keeps its panel pointer in GWLP_USERDATA, so zero there means that it is not yet tied
// to a panel.
bool linked(HWND dialog) { return GetWindowLongPtrW(dialog, GWLP_USERDATA) != 0; }

// The entries go by position and must keep the order of the structure's members. Reading the
// settings is the one call that is not recorded, so the expected lists hold only changes and list
// calls.
const settings_panel_api standin_api = {
    [](void* panel) { return as_standin(panel).settings; },
    [](void* panel, color_value display_color, color_value max_color) {
        standin_panel& p = as_standin(panel);
        p.settings.display_color = display_color;
        p.settings.max_color = max_color;
        p.calls.push_back("colors " + hex(display_color) + " " + hex(max_color));
    },
    [](void* panel, uint32_t show_ticks) {
        as_standin(panel).settings.show_ticks = show_ticks;
        as_standin(panel).calls.push_back("ticks " + std::to_string(show_ticks));
    },
    [](void* panel, int32_t style) {
        as_standin(panel).settings.frame_style = style;
        as_standin(panel).calls.push_back("frame " + std::to_string(style));
    },
    [](void* panel, HWND dialog) {
        as_standin(panel).open_dialogs.push_back(dialog);
        // The text depends on the moment of the call, which lets a test check the order of
        // entering and linking afterwards.
        as_standin(panel).calls.push_back(linked(dialog) ? "enter, already linked" : "enter");
    },
    [](void* panel, HWND dialog) {
        std::vector<HWND>& open = as_standin(panel).open_dialogs;
        std::erase(open, dialog);
        as_standin(panel).calls.push_back("leave");
    },
};

class StandinPanelTest : public ::testing::Test {
protected:
    // The template contains trackbars, so their class has to be registered before a dialog is
    // created. The table is shared by the whole suite, while each test hands over its own panel
    // when it opens a dialog.
    static void SetUpTestSuite() {
        register_common_controls();
        set_module_instance(GetModuleHandleW(nullptr));
        set_settings_panel_api(&standin_api);
    }

    // As the panel opens one, and the one dialog then open on the stand-in.
    HWND open_dialog() {
        open_settings_dialog(&panel, owner.handle);
        // Null unless exactly one dialog is on the list, so a failed opening and a doubled entry
        // both stop the test at its ASSERT_NE.
        return panel.open_dialogs.size() == 1 ? panel.open_dialogs[0] : nullptr;
    }

    top_window owner;
    // An open dialog holds this object's address, so a test has to close its dialog before the
    // fixture is destroyed.
    standin_panel panel;
};
}  // namespace

TEST_F(StandinPanelTest, OpeningEntersBeforeLinkingAndShowsTheStandinsSettings) {
    HWND dialog = open_dialog();
    ASSERT_NE(dialog, nullptr);
    // Plain "enter" means that the user data was still zero during that call; the pointer checked
    // below was stored later.
    EXPECT_EQ(panel.calls, (std::vector<std::string>{"enter"}));
    EXPECT_TRUE(IsWindowVisible(dialog));
    EXPECT_EQ(GetWindowLongPtrW(dialog, GWLP_USERDATA), reinterpret_cast<LONG_PTR>(&panel));
    EXPECT_EQ(control_text(dialog, IDC_EDIT_RED) + L"," + control_text(dialog, IDC_EDIT_GREEN), L"200,0");
    EXPECT_EQ(SendDlgItemMessageW(dialog, IDC_FRAME_STYLE, CB_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_SHOW_TICKS), BST_UNCHECKED);
    DestroyWindow(dialog);
}

TEST_F(StandinPanelTest, EveryChangeReachesTheStandinOnce) {
    HWND dialog = open_dialog();
    ASSERT_NE(dialog, nullptr);
    // Drops the "enter" from opening, so that the list below holds the changes alone.
    panel.calls.clear();

    type_into(dialog, IDC_EDIT_GREEN, L"7");  // the "Display" swatch: green 7 on red 200
    pump_pending_messages();
    click(dialog, IDC_SWATCH_FIRST + 1);  // the "Spectrum Max" swatch: blue 9 on 10, 20
    type_into(dialog, IDC_EDIT_BLUE, L"9");
    pump_pending_messages();
    choose_frame_style(dialog, 2);
    click(dialog, IDC_SHOW_TICKS);
    click(dialog, IDC_SHOW_TICKS);
    // Each colour change sends both colours, display first. 1E140A is 30, 20, 10 from blue to red;
    // with blue set to 9 it becomes 09140A, while the display colour keeps the green 7 typed
    // before.
    EXPECT_EQ(panel.calls, (std::vector<std::string>{"colors 0007C8 1E140A", "colors 0007C8 09140A", "frame 2",
                                                     "ticks 1", "ticks 0"}));
    DestroyWindow(dialog);
}

TEST_F(StandinPanelTest, ClosingTheDialogLeavesTheList) {
    HWND dialog = open_dialog();
    ASSERT_NE(dialog, nullptr);
    click(dialog, IDOK);
    EXPECT_FALSE(IsWindow(dialog));
    EXPECT_TRUE(panel.open_dialogs.empty());
    // Closing by the button reports to the panel once, unlike the closing by the panel in the next
    // test.
    EXPECT_EQ(panel.calls, (std::vector<std::string>{"enter", "leave"}));
}

TEST_F(StandinPanelTest, ADialogThePanelClosesNeverCallsItAgain) {
    HWND dialog = open_dialog();
    ASSERT_NE(dialog, nullptr);
    type_into(dialog, IDC_EDIT_RED, L"9");  // a change posted, not yet applied
    // What the panel does with its list when its window goes.
    std::vector<HWND> open = std::move(panel.open_dialogs);
    // A moved-from vector has no guaranteed content; clearing it makes the list empty for certain
    // before the dialogs go.
    panel.open_dialogs.clear();
    for (HWND d : open) close_settings_dialog(d);
    EXPECT_FALSE(IsWindow(dialog));
    pump_pending_messages();
    EXPECT_EQ(panel.calls, (std::vector<std::string>{"enter"})) << "no leave, no colour after the close";
}
