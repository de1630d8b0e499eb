// The settings dialog on a live panel: what it shows when it opens, and every change reaching
// the panel at once (settings, bitmap, window, stored block).
#include "tests/dialog/live_panel_fixture.h"

#include <commctrl.h>

#include "dialog/color_editor.h"
#include "tests/dialog/recorded_invalidations.h"

namespace {
using SettingsDialogTest = LivePanelTest;

// A color_value keeps red in its low byte, as a COLORREF does. The preview pixels checked below
// have red in the high byte instead, so the same red reads 0xFF0000 there.
constexpr color_value red = 0x000000FF;

std::vector<std::wstring> combo_items(HWND dialog) {
    std::vector<std::wstring> items;
    // An error answer (CB_ERR, -1) skips the loop and gives an empty list, just as an empty combo
    // box does.
    const auto count = SendDlgItemMessageW(dialog, IDC_FRAME_STYLE, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        // CB_GETLBTEXT takes no buffer length, so this array must hold the longest item and its
        // terminating zero; "Sunken" needs 7 of the 32.
        wchar_t text[32] = {};
        SendDlgItemMessageW(dialog, IDC_FRAME_STYLE, CB_GETLBTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text));
        items.push_back(text);
    }
    return items;
}

// Masks out everything but the two border bits by which the frame styles differ: sunken sets the
// client edge, grey the static edge, none neither.
DWORD edges(HWND window) { return DWORD(GetWindowLongW(window, GWL_EXSTYLE)) & (WS_EX_CLIENTEDGE | WS_EX_STATICEDGE); }
}  // namespace

TEST_F(SettingsDialogTest, ConfigureOpensAShownDialogWithThePanelsSettings) {
    panel->renderer.display_color = red;
    panel->renderer.max_color = make_color(10, 20, 30);
    panel->frame_style = frame_sunken;
    panel->renderer.show_ticks = 0;
    open_window();

    HWND dialog = configure_through_menu();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(IsWindowVisible(dialog));
    EXPECT_EQ(GetWindow(dialog, GW_OWNER), top->handle);  // a child window cannot own: its top level does
    EXPECT_EQ(GetFocus(), GetDlgItem(dialog, IDC_EDIT_RED));
    // The three boxes are compared as one string, so a failure shows the whole colour and not just
    // one channel.
    EXPECT_EQ(control_text(dialog, IDC_EDIT_RED) + L"," + control_text(dialog, IDC_EDIT_GREEN) + L"," +
                  control_text(dialog, IDC_EDIT_BLUE),
              L"255,0,0");
    // Pure red has hue 0, with saturation and brightness both at 255, the top of their scale.
    EXPECT_EQ(control_text(dialog, IDC_EDIT_HUE) + L"," + control_text(dialog, IDC_EDIT_SATURATION) + L"," +
                  control_text(dialog, IDC_EDIT_BRIGHTNESS),
              L"0,255,255");
    for (uint32_t pixel : draw_item(dialog, IDC_PREVIEW, 0, 8, 4)) ASSERT_EQ(pixel, 0xFF0000u);
    // Swatch 0 stands for the display colour, which is why the edit boxes above show red and not
    // 10, 20, 30.
    EXPECT_EQ(get_selected_swatch(dialog), 0);
    EXPECT_EQ(get_swatch_color(dialog, 1), make_color(10, 20, 30));
    EXPECT_EQ(combo_items(dialog), (std::vector<std::wstring>{L"None", L"Sunken", L"Grey"}));
    // The list index is the frame style's own value, so the order None, Sunken, Grey must match
    // the constants.
    EXPECT_EQ(SendDlgItemMessageW(dialog, IDC_FRAME_STYLE, CB_GETCURSEL, 0, 0), frame_sunken);
    EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_SHOW_TICKS), BST_UNCHECKED);

    HWND second = configure_through_menu();  // each command opens one more
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, dialog);
    EXPECT_EQ(panel->settings_dialogs.size(), 2u);
}

TEST_F(SettingsDialogTest, ColourChangesRecolourThePanelAtOnce) {
    // With ticks on, the bitmap holds more than one colour, and the bitmap_is_all check below
    // could not pass.
    panel->renderer.show_ticks = 0;
    panel->renderer.max_color = make_color(1, 2, 3);
    open_window();
    HWND dialog = create_dialog(top->handle);
    ASSERT_NE(dialog, nullptr);
    // Clears whatever update region opening has left, so that window_needs_paint below can only
    // answer for the colour changes.
    ValidateRect(panel->window, nullptr);
    // Created after the dialog is open, so the calls made while opening are not in the count.
    recorded_invalidations invalidated;
    ASSERT_TRUE(invalidated.active());

    HWND green = GetDlgItem(dialog, IDC_TRACK_GREEN);
    SetFocus(green);
    // The green trackbar starts at 0, so two pages bring it to 20. Red and blue stay 0.
    press_key(green, VK_NEXT);  // a page of 10
    press_key(green, VK_NEXT);
    apply_posted_changes(dialog);
    EXPECT_EQ(panel->renderer.display_color, make_color(0, 20, 0));
    EXPECT_TRUE(bitmap_is_all(make_pixel(0, 20, 0)));
    EXPECT_TRUE(window_needs_paint());
    // The pair is (all calls, calls in part or with erasing): two key presses give two whole
    // invalidations and none of the other kind.
    EXPECT_EQ(invalidated.of(panel->window), std::make_pair(2, 0)) << "whole, without erasing, once per change";
    // The block's 32-bit words, as these tests read them: frame style at byte 0, full-level colour
    // at 4, display colour at 8, ticks at 12.
    EXPECT_EQ(word_at(stored_block(), 8), make_color(0, 20, 0));
    EXPECT_EQ(panel->renderer.max_color, make_color(1, 2, 3));

    // Swatch 1 changes the full-level colour only.
    click(dialog, IDC_SWATCH_FIRST + 1);
    // Colour changes arrive as posted messages. Without this pump, one posted by mistake would
    // still be waiting and the next check would pass regardless.
    pump_pending_messages();
    EXPECT_EQ(panel->renderer.max_color, make_color(1, 2, 3)) << "selecting posts nothing";
    // Selecting the swatch has loaded 1, 2, 3 into the boxes, so replacing blue alone must give 1,
    // 2, 99.
    type_into(dialog, IDC_EDIT_BLUE, L"99");
    pump_pending_messages();
    EXPECT_EQ(panel->renderer.max_color, make_color(1, 2, 99));
    EXPECT_EQ(panel->renderer.display_color, make_color(0, 20, 0));
    const std::vector<uint8_t> block = stored_block();
    EXPECT_EQ(word_at(block, 4), make_color(1, 2, 99));
    EXPECT_EQ(word_at(block, 8), make_color(0, 20, 0));
}

TEST_F(SettingsDialogTest, FrameStyleChoiceAppliesAtOnceTypingDoesNot) {
    open_window();
    ASSERT_EQ(edges(panel->window), DWORD(WS_EX_STATICEDGE));  // grey from creation
    HWND dialog = create_dialog(top->handle);

    choose_frame_style(dialog, 1);
    EXPECT_EQ(panel->frame_style, frame_sunken);
    EXPECT_EQ(edges(panel->window), DWORD(WS_EX_CLIENTEDGE));
    EXPECT_EQ(word_at(stored_block(), 0), uint32_t(frame_sunken));

    choose_frame_style(dialog, 0);
    EXPECT_EQ(edges(panel->window), 0u);

    // The combo box has an edit control of its own as a child; characters must go there to count
    // as typing and not as a choice from the list.
    HWND combo_edit = FindWindowExW(GetDlgItem(dialog, IDC_FRAME_STYLE), nullptr, L"Edit", nullptr);
    ASSERT_NE(combo_edit, nullptr);
    SetFocus(combo_edit);
    // "Grey" is exactly the text of a list item, so this shows that even a full match is not taken
    // as a choice.
    for (wchar_t key : std::wstring(L"Grey")) SendMessageW(combo_edit, WM_CHAR, key, 1);
    pump_pending_messages();
    EXPECT_EQ(panel->frame_style, frame_none);
    EXPECT_EQ(edges(panel->window), 0u);
}

TEST_F(SettingsDialogTest, TickCheckBoxSwitchesTheTicks) {
    panel->renderer.show_ticks = 0;
    open_window();
    HWND dialog = create_dialog(top->handle);
    // With ticks off the whole bitmap has the display colour, so any other pixel after the click
    // must come from a tick mark.
    const pixel_value background = to_pixel(panel->renderer.display_color);
    ASSERT_TRUE(bitmap_is_all(background));
    recorded_invalidations invalidated;
    ASSERT_TRUE(invalidated.active());

    click(dialog, IDC_SHOW_TICKS);
    EXPECT_EQ(panel->renderer.show_ticks, 1u);
    EXPECT_FALSE(bitmap_is_all(background)) << "tick marks drawn";
    EXPECT_TRUE(window_needs_paint());
    EXPECT_EQ(invalidated.of(panel->window), std::make_pair(1, 0)) << "whole, without erasing";
    EXPECT_EQ(word_at(stored_block(), 12), 1u);

    click(dialog, IDC_SHOW_TICKS);
    EXPECT_EQ(panel->renderer.show_ticks, 0u);
    // Clearing the box must redraw the bitmap as well, or the old marks would still be in it.
    EXPECT_TRUE(bitmap_is_all(background));
}

TEST_F(SettingsDialogTest, EveryWayOfClosingKeepsTheChanges) {
    struct way {
        const char* name;
        void (*close)(HWND dialog);
    };
    // The lambdas capture nothing, which lets them convert to the plain function pointer in the
    // table.
    const way ways[] = {
        {"Close button", [](HWND d) { click(d, IDOK); }},
        {"caption close box", [](HWND d) { SendMessageW(d, WM_SYSCOMMAND, SC_CLOSE, 0); }},
        {"Esc through the dialog manager",
         [](HWND d) {
             // Addressed to the focused edit box by handle: another program's window on the
             // same display may take this thread's focus meanwhile.
             MSG key = {GetDlgItem(d, IDC_EDIT_RED), WM_KEYDOWN, VK_ESCAPE, 1, 0, {}};
             // The dialog manager turns Esc into an IDCANCEL command, so this covers a different
             // path from the Close button's IDOK.
             IsDialogMessageW(d, &key);
         }},
    };
    open_window();
    // Each way gets its own level (10, 20, 30), so a value kept from the round before cannot pass
    // for the new one.
    uint8_t level = 10;
    for (const way& w : ways) {
        SCOPED_TRACE(w.name);
        HWND dialog = configure_through_menu();
        ASSERT_NE(dialog, nullptr);
        type_into(dialog, IDC_EDIT_RED, std::to_wstring(level));
        pump_pending_messages();
        w.close(dialog);
        // Lets messages still queued at closing run before the panel's list and colour are
        // checked.
        pump_pending_messages();
        EXPECT_FALSE(IsWindow(dialog));
        EXPECT_TRUE(panel->settings_dialogs.empty());
        EXPECT_EQ(panel->renderer.display_color, make_color(level, 0, 0));
        level += 10;
    }
}

TEST_F(SettingsDialogTest, TwoDialogsOnOnePanelBothApply) {
    open_window();
    HWND first = create_dialog(top->handle);
    HWND second = create_dialog(top->handle);
    // The list keeps the dialogs in the order in which they were opened.
    EXPECT_EQ(panel->settings_dialogs, (std::vector<HWND>{first, second}));

    type_into(first, IDC_EDIT_RED, L"40");
    pump_pending_messages();
    EXPECT_EQ(panel->renderer.display_color, make_color(40, 0, 0));
    // Each dialog works on the colour it read when it opened. The second still has red 0, so its
    // change sends 0, 50, 0 and overwrites the first one's 40.
    type_into(second, IDC_EDIT_GREEN, L"50");
    pump_pending_messages();
    EXPECT_EQ(panel->renderer.display_color, make_color(0, 50, 0));  // the second knew nothing of 40
    // Nor is an open dialog refreshed by another's change: the first still shows green 0.
    EXPECT_EQ(control_text(first, IDC_EDIT_GREEN), L"0");

    DestroyWindow(first);
    // A destroyed dialog takes only its own handle off the list.
    EXPECT_EQ(panel->settings_dialogs, (std::vector<HWND>{second}));
}

TEST_F(SettingsDialogTest, WithoutAPanelTheDialogShowsNothingAndAppliesNothing) {
    HWND dialog = CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_SETTINGS_DIALOG), top->handle,
                                     settings_dialog_proc, 0);
    // The last argument above, 0, is where the panel pointer would go, so this dialog has nothing
    // to read settings from.
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(control_text(dialog, IDC_EDIT_RED), L"");
    EXPECT_EQ(SendDlgItemMessageW(dialog, IDC_FRAME_STYLE, CB_GETCOUNT, 0, 0), 0);
    // FALSE tells the dialog manager not to set the focus itself.
    EXPECT_EQ(settings_dialog_proc(dialog, WM_INITDIALOG, 0, 0), FALSE);
    type_into(dialog, IDC_EDIT_RED, L"7");
    click(dialog, IDC_SHOW_TICKS);
    choose_frame_style(dialog, 1);
    pump_pending_messages();
    // The fixture's panel exists all the while, and none of the three changes above may reach it.
    EXPECT_EQ(panel->renderer.display_color, 0u);
    DestroyWindow(dialog);
}

TEST_F(SettingsDialogTest, OpeningPutsTheKeyboardOnTheRedBox) {
    panel->renderer.display_color = make_color(200, 100, 50);
    open_window();
    // Puts the focus elsewhere first, so that finding it on the red box proves that opening moved
    // it.
    SetFocus(top->handle);
    // As "Configure..." creates it, before it is shown: the dialog manager moves the focus when
    // the dialog procedure answers WM_INITDIALOG with true, and only then.
    HWND dialog = create_dialog(top->handle);
    ASSERT_NE(dialog, nullptr);
    HWND red_box = GetDlgItem(dialog, IDC_EDIT_RED);
    ASSERT_EQ(GetFocus(), red_box);

    // What the user types goes to the red box, replacing its text; Tab moves on to the green box.
    auto key_to_focus = [&](UINT message, WPARAM key) {
        // Addressed to whichever window has the focus at that moment, as real keyboard input would
        // be.
        MSG typed = {GetFocus(), message, key, 1, 0, {}};
        // When IsDialogMessageW answers true it has already handled the message; dispatching it
        // again would enter the key twice.
        if (!IsDialogMessageW(dialog, &typed)) DispatchMessageW(&typed);
    };
    key_to_focus(WM_CHAR, L'9');
    apply_posted_changes(dialog);
    // "9" alone shows that the old text was selected when the box got the focus; otherwise the 9
    // would have been added to "200".
    EXPECT_EQ(control_text(dialog, IDC_EDIT_RED), L"9");
    EXPECT_EQ(trackbar_position(dialog, IDC_TRACK_RED), 9);
    EXPECT_EQ(panel->renderer.display_color, make_color(9, 100, 50));
    key_to_focus(WM_KEYDOWN, VK_TAB);
    EXPECT_EQ(GetFocus(), GetDlgItem(dialog, IDC_EDIT_GREEN));
    DestroyWindow(dialog);
}
