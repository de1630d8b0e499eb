// The colour editor driven as a user would, on the template from the built component, hosted
// by a small dialog procedure that records the editor's change notifications.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

#include "dialog/color_editor.h"
#include "dialog/dialog_ids.h"
#include "standins/message_pump.h"
#include "tests/dialog/dialog_harness.h"
#include "tests/dialog/recorded_invalidations.h"

namespace {
struct change {
    int swatch;
    color_value color;
    bool operator==(const change&) const = default;
};

struct editor_host {
    color_value start[2];
    std::vector<change> changes;
    int edit_changes;  // EN_CHANGE from the six channel boxes since the dialog was created
};

// Far more EN_CHANGE notifications than any test here makes (a few per key typed). An editor
// that reads the boxes it writes would feed itself without end; past the limit the host stops
// handing it edit notifications, so that the loop ends and the test fails at once.
constexpr int edit_change_limit = 1000;

bool is_channel_edit_change(UINT message, WPARAM wparam) {
    return message == WM_COMMAND && HIWORD(wparam) == EN_CHANGE && LOWORD(wparam) >= IDC_EDIT_RED &&
           LOWORD(wparam) <= IDC_EDIT_BRIGHTNESS;
}

INT_PTR CALLBACK editor_host_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
    // At WM_INITDIALOG the host is not yet in DWLP_USER.
    auto* host = reinterpret_cast<editor_host*>(message == WM_INITDIALOG ? lparam : GetWindowLongPtrW(dialog, DWLP_USER));
    if (host && is_channel_edit_change(message, wparam) && ++host->edit_changes > edit_change_limit) return FALSE;
    editor_handle_message(dialog, message, wparam, lparam);
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrW(dialog, DWLP_USER, lparam);
        set_swatch_color(dialog, 0, host->start[0]);
        set_swatch_color(dialog, 1, host->start[1]);
        return TRUE;
    }
    if (message == WM_COMMAND && LOWORD(wparam) == ID_COLOR_CHANGED) {
        host->changes.push_back({HIWORD(wparam), static_cast<color_value>(lparam)});
    }
    return FALSE;
}

class ColorEditorTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { register_common_controls(); }

    void open(color_value display, color_value max) {
        host.start[0] = display;
        host.start[1] = max;
        host.edit_changes = 0;
        dialog = CreateDialogParamW(component_module(), MAKEINTRESOURCEW(IDD_SETTINGS_DIALOG), owner.handle,
                                    editor_host_proc, reinterpret_cast<LPARAM>(&host));
        ASSERT_NE(dialog, nullptr);  // left hidden: the editor needs no visible window
        ASSERT_LE(host.edit_changes, edit_change_limit) << "the editor read back the boxes it wrote";
        host.changes.clear();
    }
    void TearDown() override {
        if (dialog) DestroyWindow(dialog);
        pump_pending_messages();
        EXPECT_LE(host.edit_changes, edit_change_limit) << "the editor read back the boxes it wrote";
    }

    // The changes posted so far, once the queue has delivered them.
    std::vector<change> delivered() {
        pump_pending_messages();
        EXPECT_LE(host.edit_changes, edit_change_limit) << "the editor read back the boxes it wrote";
        return std::exchange(host.changes, {});
    }

    std::vector<std::wstring> texts(int first, int count = 3) {
        std::vector<std::wstring> result;
        for (int id = first; id < first + count; ++id) result.push_back(control_text(dialog, id));
        return result;
    }
    std::vector<int> positions(int first, int count = 3) {
        std::vector<int> result;
        for (int id = first; id < first + count; ++id) result.push_back(trackbar_position(dialog, id));
        return result;
    }
    color_value preview_color() {
        return static_cast<color_value>(GetWindowLongPtrW(GetDlgItem(dialog, IDC_PREVIEW), GWLP_USERDATA));
    }

    top_window owner;
    editor_host host{};
    HWND dialog = nullptr;
};

using strings = std::vector<std::wstring>;
using ints = std::vector<int>;
}  // namespace

TEST_F(ColorEditorTest, StartsWithRangesLimitsAndTheFirstSwatchLoaded) {
    open(make_color(255, 0, 0), make_color(1, 2, 3));
    EXPECT_EQ(texts(IDC_EDIT_RED), (strings{L"255", L"0", L"0"}));
    EXPECT_EQ(texts(IDC_EDIT_HUE), (strings{L"0", L"255", L"255"}));
    EXPECT_EQ(positions(IDC_TRACK_RED, 6), (ints{255, 0, 0, 0, 255, 255}));
    EXPECT_EQ(get_selected_swatch(dialog), 0);
    EXPECT_EQ(get_swatch_color(dialog, 0), make_color(255, 0, 0));
    EXPECT_EQ(get_swatch_color(dialog, 1), make_color(1, 2, 3));
    EXPECT_EQ(preview_color(), make_color(255, 0, 0));
    for (int id = IDC_TRACK_RED; id <= IDC_TRACK_BRIGHTNESS; ++id) {
        EXPECT_EQ(SendDlgItemMessageW(dialog, id, TBM_GETRANGEMIN, 0, 0), 0) << id;
        EXPECT_EQ(SendDlgItemMessageW(dialog, id, TBM_GETRANGEMAX, 0, 0), id == IDC_TRACK_HUE ? 359 : 255) << id;
        EXPECT_EQ(SendDlgItemMessageW(dialog, id, TBM_GETPAGESIZE, 0, 0), 10) << id;
    }
    for (int id = IDC_EDIT_RED; id <= IDC_EDIT_BRIGHTNESS; ++id)
        EXPECT_EQ(SendDlgItemMessageW(dialog, id, EM_GETLIMITTEXT, 0, 0), 6) << id;
}

TEST_F(ColorEditorTest, TypingNotifiesAfterEachKeyWithTheClampedValue) {
    open(make_color(0, 64, 128), 0);
    type_into(dialog, IDC_EDIT_RED, L"\b");
    ASSERT_EQ(delivered(), (std::vector<change>{{0, make_color(0, 64, 128)}}));
    HWND red = GetDlgItem(dialog, IDC_EDIT_RED);
    const int want_red[] = {3, 30, 255};
    for (int red_value : want_red) {
        SendMessageW(red, WM_CHAR, red_value == 3 ? L'3' : L'0', 1);
        EXPECT_TRUE(host.changes.empty()) << "posted, not sent";
        EXPECT_EQ(delivered(), (std::vector<change>{{0, make_color(red_value, 64, 128)}}));
    }
    EXPECT_EQ(trackbar_position(dialog, IDC_TRACK_RED), 255);
    EXPECT_EQ(control_text(dialog, IDC_EDIT_RED), L"300");
    EXPECT_EQ(preview_color(), make_color(255, 64, 128));
    EXPECT_EQ(get_swatch_color(dialog, 0), make_color(255, 64, 128));
    // 255, 64, 128: delta 191, saturation 191 / 255 * 255 + 0.5 = 191; red is the largest, so
    // h = 127 / 191 - 1 and hue = -20.1 + 0.5 truncated = -19, plus 360.
    EXPECT_EQ(positions(IDC_TRACK_HUE), (ints{341, 191, 255}));
}

TEST_F(ColorEditorTest, AnEmptiedBoxCountsAsZero) {
    open(make_color(200, 100, 50), 0);
    type_into(dialog, IDC_EDIT_GREEN, L"\b");
    EXPECT_EQ(control_text(dialog, IDC_EDIT_GREEN), L"");
    EXPECT_EQ(delivered(), (std::vector<change>{{0, make_color(200, 0, 50)}}));
    EXPECT_EQ(trackbar_position(dialog, IDC_TRACK_GREEN), 0);
}

TEST_F(ColorEditorTest, HueBeyondItsRangeIsClampedTo359) {
    open(make_color(10, 20, 30), 0);  // hue 210, saturation 170, brightness 30
    type_into(dialog, IDC_EDIT_HUE, L"400");
    EXPECT_EQ(trackbar_position(dialog, IDC_TRACK_HUE), 359);
    EXPECT_EQ(control_text(dialog, IDC_EDIT_HUE), L"400");
    // Hue 359 lies in sector 5 (red V, green p, blue q) with f = 59 / 60; s = 170 / 255:
    // p = 30 / 3 + 0.5 and q = (1 - s * f) * 30 + 0.5 = 10.83 both truncate to 10.
    EXPECT_EQ(positions(IDC_TRACK_RED), (ints{30, 10, 10}));
    const std::vector<change> posted = delivered();
    ASSERT_EQ(posted.size(), 3u);
    EXPECT_EQ(posted.back().color, make_color(30, 10, 10));
}

TEST_F(ColorEditorTest, TextTheEditorWritesIsNeverReadBack) {
    // 255, 0, 128 gives hue 331, which would come back as blue 123 if the HSB boxes the
    // editor writes were read.
    open(make_color(255, 0, 0), 0);
    type_into(dialog, IDC_EDIT_BLUE, L"128");
    EXPECT_EQ(positions(IDC_TRACK_RED), (ints{255, 0, 128}));
    EXPECT_EQ(texts(IDC_EDIT_HUE), (strings{L"331", L"255", L"255"}));
    const std::vector<change> posted = delivered();
    ASSERT_EQ(posted.size(), 3u);  // "1", "12", "128": one each, none from the HSB boxes
    EXPECT_EQ(posted.back().color, make_color(255, 0, 128));
}

TEST_F(ColorEditorTest, ABoxWithoutTheFocusIsNotRead) {
    open(make_color(10, 20, 30), 0);
    const int red_track = trackbar_position(dialog, IDC_TRACK_RED);
    for (int focused : {IDC_TRACK_RED, IDC_EDIT_GREEN, IDC_SWATCH_FIRST + 1}) {
        SCOPED_TRACE(focused);
        SetFocus(GetDlgItem(dialog, focused));
        ASSERT_EQ(GetFocus(), GetDlgItem(dialog, focused));
        host.edit_changes = 0;
        SetDlgItemTextW(dialog, IDC_EDIT_RED, L"77");
        EXPECT_EQ(host.edit_changes, 1) << "only the box written, nothing written in turn";
        EXPECT_EQ(trackbar_position(dialog, IDC_TRACK_RED), red_track);
        EXPECT_EQ(texts(IDC_EDIT_HUE), (strings{L"210", L"170", L"30"}));
        EXPECT_EQ(preview_color(), make_color(10, 20, 30));
        EXPECT_EQ(get_swatch_color(dialog, 0), make_color(10, 20, 30));
        EXPECT_TRUE(delivered().empty());
        EXPECT_EQ(control_text(dialog, IDC_EDIT_RED), L"77");
    }
}

TEST_F(ColorEditorTest, MoreThanSixCharactersAreRefused) {
    open(0, 0);
    type_into(dialog, IDC_EDIT_SATURATION, L"1234567");
    EXPECT_EQ(control_text(dialog, IDC_EDIT_SATURATION), L"123456");
    EXPECT_EQ(trackbar_position(dialog, IDC_TRACK_SATURATION), 255);
}

TEST_F(ColorEditorTest, AGreyKeepsTheShownHue) {
    for (int hue : {0, 150, 300, 359}) {
        SCOPED_TRACE(hue);
        open(make_color(200, 0, 0), make_color(90, 90, 90));
        type_into(dialog, IDC_EDIT_HUE, std::to_wstring(hue));
        click(dialog, IDC_SWATCH_FIRST + 1);  // loads the grey through the RGB side
        EXPECT_EQ(texts(IDC_EDIT_HUE), (strings{std::to_wstring(hue), L"0", L"90"}));
        EXPECT_EQ(positions(IDC_TRACK_HUE), (ints{hue, 0, 90}));
        TearDown();
    }
    // Typed into the RGB side: 7, 0, 7 at hue 300 becomes grey with one key (the saturated
    // colour itself would give hue 301).
    open(make_color(7, 0, 0), 0);
    type_into(dialog, IDC_EDIT_HUE, L"300");
    ASSERT_EQ(positions(IDC_TRACK_RED), (ints{7, 0, 7}));
    type_into(dialog, IDC_EDIT_GREEN, L"7");
    EXPECT_EQ(texts(IDC_EDIT_HUE), (strings{L"300", L"0", L"7"}));
}

TEST_F(ColorEditorTest, TrackbarNotifiesForEveryMoveButNotForTheClosingMessages) {
    open(make_color(100, 0, 0), 0);
    HWND red = GetDlgItem(dialog, IDC_TRACK_RED);
    drag_thumb(red, 3, 4);
    const std::vector<change> dragged = delivered();
    const int after_drag = trackbar_position(dialog, IDC_TRACK_RED);
    ASSERT_GT(after_drag, 100);
    ASSERT_EQ(dragged.size(), 3u);  // one per TB_THUMBTRACK; TB_THUMBPOSITION and TB_ENDTRACK none
    EXPECT_EQ(dragged.back().color, make_color(after_drag, 0, 0));
    EXPECT_EQ(control_text(dialog, IDC_EDIT_RED), std::to_wstring(after_drag));

    press_key(red, VK_RIGHT);  // a line step, then TB_ENDTRACK at key up
    EXPECT_EQ(delivered(), (std::vector<change>{{0, make_color(after_drag + 1, 0, 0)}}));
    press_key(red, VK_NEXT);  // a page step of 10
    EXPECT_EQ(delivered(), (std::vector<change>{{0, make_color(after_drag + 11, 0, 0)}}));

    for (WPARAM closing : {TB_THUMBPOSITION, TB_ENDTRACK})
        SendMessageW(dialog, WM_HSCROLL, MAKEWPARAM(closing, 7), reinterpret_cast<LPARAM>(red));
    SendMessageW(dialog, WM_HSCROLL, TB_LINEDOWN, 0);  // no window: not a trackbar
    EXPECT_TRUE(delivered().empty());
}

TEST_F(ColorEditorTest, HsbTrackbarRecomputesTheRgbSide) {
    open(make_color(0, 0, 0), 0);
    type_into(dialog, IDC_EDIT_SATURATION, L"128");
    type_into(dialog, IDC_EDIT_BRIGHTNESS, L"200");
    HWND hue = GetDlgItem(dialog, IDC_TRACK_HUE);
    SendMessageW(hue, TBM_SETPOS, TRUE, 29);
    SetFocus(hue);
    press_key(hue, VK_RIGHT);
    EXPECT_EQ(control_text(dialog, IDC_EDIT_HUE), L"30");
    EXPECT_EQ(positions(IDC_TRACK_RED), (ints{200, 150, 100}));
    EXPECT_EQ(delivered().back(), (change{0, make_color(200, 150, 100)}));
}

TEST_F(ColorEditorTest, ClickingSwatchesSelectsAndLoadsWithoutNotifying) {
    open(make_color(255, 0, 0), make_color(10, 20, 30));
    click(dialog, IDC_SWATCH_FIRST);  // already selected: nothing
    EXPECT_EQ(get_selected_swatch(dialog), 0);
    EXPECT_EQ(texts(IDC_EDIT_RED), (strings{L"255", L"0", L"0"}));

    click(dialog, IDC_SWATCH_FIRST + 1);
    EXPECT_EQ(get_selected_swatch(dialog), 1);
    EXPECT_EQ(texts(IDC_EDIT_RED), (strings{L"10", L"20", L"30"}));
    EXPECT_EQ(texts(IDC_EDIT_HUE), (strings{L"210", L"170", L"30"}));
    EXPECT_EQ(preview_color(), make_color(10, 20, 30));
    EXPECT_TRUE(delivered().empty());

    type_into(dialog, IDC_EDIT_RED, L"9");  // edits now go to swatch 1 only
    EXPECT_EQ(delivered(), (std::vector<change>{{1, make_color(9, 20, 30)}}));
    EXPECT_EQ(get_swatch_color(dialog, 0), make_color(255, 0, 0));
    EXPECT_EQ(get_swatch_color(dialog, 1), make_color(9, 20, 30));
}

// Every identifier from 3020 to 3098 is a swatch (index identifier - 3020), whatever the
// notification code, though the template has controls for two; those beside the range are not.
TEST_F(ColorEditorTest, SwatchIdentifiersRunFrom3020To3098) {
    struct boundary {
        int id;
        int selected;  // after the command, swatch 1 having been selected
        strings rgb;   // the red, green and blue boxes after it
    };
    const boundary cases[] = {
        {3019, 1, {L"10", L"20", L"30"}},
        {3020, 0, {L"255", L"0", L"0"}},
        {3098, 78, {L"0", L"0", L"0"}},  // no control holds its colour: black
        {3099, 1, {L"10", L"20", L"30"}},
    };
    for (const boundary& b : cases)
        for (WORD code : {WORD{BN_CLICKED}, WORD{BN_DOUBLECLICKED}, WORD{0x7777}}) {
            SCOPED_TRACE(std::to_string(b.id) + ", code " + std::to_string(code));
            open(make_color(255, 0, 0), make_color(10, 20, 30));
            click(dialog, IDC_SWATCH_FIRST + 1);
            ASSERT_EQ(get_selected_swatch(dialog), 1);
            SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(b.id, code), 0);
            host.changes.clear();  // the host's own record of a sent 3099
            EXPECT_EQ(get_selected_swatch(dialog), b.selected);
            EXPECT_EQ(texts(IDC_EDIT_RED), b.rgb);
            EXPECT_TRUE(delivered().empty());

            // Drawn as a swatch: its colour, with the mark where it is the selected one.
            constexpr int w = 8, h = 8;
            const auto pixels = draw_item(dialog, b.id, 0, w, h);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const bool mark = x >= 3 && x < 5 && y >= 3 && y < 5;
                    uint32_t want = 0;  // a surface left as it was made
                    if (b.id == 3020) want = mark ? 0x00FFFF : 0xFF0000;  // now selected
                    if (b.id == 3098 && mark) want = 0xFFFFFF;
                    EXPECT_EQ(pixels[y * w + x], want) << x << "," << y;
                }
            TearDown();
            dialog = nullptr;
        }
}

TEST_F(ColorEditorTest, SwatchesArePaintedWithTheSelectionMarkAndFocusRectangle) {
    open(make_color(255, 0, 0), make_color(0, 0, 255));
    constexpr int w = 12, h = 8;
    auto at = [](const std::vector<uint32_t>& pixels, int x, int y) { return pixels[y * w + x]; };

    const auto selected = draw_item(dialog, IDC_SWATCH_FIRST, 0, w, h);
    const auto other = draw_item(dialog, IDC_SWATCH_FIRST + 1, 0, w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool mark = x >= 3 && x < 5 && y >= 3 && y < 5;
            EXPECT_EQ(at(selected, x, y), mark ? 0x00FFFFu : 0xFF0000u) << x << "," << y;
            EXPECT_EQ(at(other, x, y), 0x0000FFu) << x << "," << y;
        }

    // The focus rectangle: a dotted frame on the border, the inside untouched.
    const auto focused = draw_item(dialog, IDC_SWATCH_FIRST + 1, ODS_FOCUS, w, h);
    int frame_dots = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool border = x == 0 || y == 0 || x == w - 1 || y == h - 1;
            if (border)
                frame_dots += at(focused, x, y) != 0x0000FFu;
            else
                EXPECT_EQ(at(focused, x, y), 0x0000FFu) << x << "," << y;
        }
    EXPECT_GE(frame_dots, w + h - 2);  // about every other border pixel

    click(dialog, IDC_SWATCH_FIRST + 1);  // the mark moves
    EXPECT_EQ(at(draw_item(dialog, IDC_SWATCH_FIRST, 0, w, h), 3, 3), 0xFF0000u);
    EXPECT_EQ(at(draw_item(dialog, IDC_SWATCH_FIRST + 1, 0, w, h), 3, 3), 0xFFFF00u);

    const auto preview = draw_item(dialog, IDC_PREVIEW, 0, w, h);
    for (uint32_t pixel : preview) EXPECT_EQ(pixel, 0x0000FFu);
}

TEST_F(ColorEditorTest, PreviewAndSwatchesRepaintThemselvesAfterEachChange) {
    // The editor is linked into this program: its own InvalidateRect calls are recorded.
    recorded_invalidations invalidated;
    ASSERT_TRUE(invalidated.active());

    open(make_color(0, 0, 0), make_color(0, 0, 255));
    ShowWindow(dialog, SW_SHOW);
    pump_pending_messages();  // the first paint; from here on only the editor asks for repaints
    HWND preview = GetDlgItem(dialog, IDC_PREVIEW);
    HWND swatches[2] = {GetDlgItem(dialog, IDC_SWATCH_FIRST), GetDlgItem(dialog, IDC_SWATCH_FIRST + 1)};
    RECT swatch;
    GetClientRect(swatches[0], &swatch);
    auto centre = [&](HWND control) { return window_pixel(control, swatch.right / 2, swatch.bottom / 2); };
    auto mark = [&](HWND control) { return window_pixel(control, 3, 3); };

    // Pixels as 0x00RRGGBB; the selected swatch shows its colour inverted at (3, 3).
    struct step {
        const char* what;
        std::function<void()> act;
        uint32_t preview, display, display_mark, max, max_mark;
    };
    const step steps[] = {
        {"red typed", [&] { type_into(dialog, IDC_EDIT_RED, L"200"); },
         0xC80000, 0xC80000, 0x37FFFF, 0x0000FF, 0x0000FF},
        {"hue typed: 120, 255, 200 gives 0, 200, 0", [&] { type_into(dialog, IDC_EDIT_HUE, L"120"); },
         0x00C800, 0x00C800, 0xFF37FF, 0x0000FF, 0x0000FF},
        {"blue trackbar paged by 10",
         [&] {
             HWND blue = GetDlgItem(dialog, IDC_TRACK_BLUE);
             SetFocus(blue);
             press_key(blue, VK_NEXT);
         },
         0x00C80A, 0x00C80A, 0xFF37F5, 0x0000FF, 0x0000FF},
        {"other swatch selected: the mark moves", [&] { click(dialog, IDC_SWATCH_FIRST + 1); },
         0x0000FF, 0x00C80A, 0x00C80A, 0x0000FF, 0xFFFF00},
        {"red typed for the selected swatch", [&] { type_into(dialog, IDC_EDIT_RED, L"9"); },
         0x0900FF, 0x00C80A, 0x00C80A, 0x0900FF, 0xF6FF00},
    };
    for (const step& s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        pump_pending_messages();
        EXPECT_EQ(window_pixel(preview, swatch.right / 2, 4), s.preview);
        EXPECT_EQ(centre(swatches[0]), s.display);
        EXPECT_EQ(mark(swatches[0]), s.display_mark);
        EXPECT_EQ(centre(swatches[1]), s.max);
        EXPECT_EQ(mark(swatches[1]), s.max_mark);
    }
    const auto& calls = invalidated.calls();
    const auto erasing = std::count_if(calls.begin(), calls.end(), [&](const recorded_invalidations::call& i) {
        return i.erase && (i.window == preview || i.window == swatches[0] || i.window == swatches[1]);
    });
    EXPECT_EQ(erasing, 0) << "owner drawing fills the whole item; nothing is erased first";
}
