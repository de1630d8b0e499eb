// The settings dialog's template as it is in the built component: the bytes of resource 102,
// and the dialog and controls that the dialog manager creates from it.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <string>
#include <utility>
#include <vector>

#include "dialog/dialog_ids.h"
#include "tests/dialog/dialog_harness.h"

namespace {
// One control of the template. An id of -1 marks labels and group boxes that are not looked up by
// id, and the position and size are in dialog units, not pixels.
struct control_row {
    int id;
    const wchar_t* class_name;
    const wchar_t* caption;
    DWORD style;
    DWORD ex_style;
    short x, y, cx, cy;
};

// The order of the rows matters: one test reads the resource items in this order, the other walks
// the created children in it. The styles are the stored ones. They include WS_BORDER (0x00800000)
// on the edit boxes and WS_VSCROLL (0x00200000) on the combo box, both of which the creation test
// takes out again.
const control_row expected_controls[] = {
    {-1, L"button", L"Colors", 0x50000007, 0, 5, 5, 275, 111},
    {-1, L"static", L"R", 0x50020000, 0, 120, 35, 10, 8},
    {-1, L"static", L"G", 0x50020000, 0, 120, 47, 10, 8},
    {-1, L"static", L"B", 0x50020000, 0, 120, 59, 10, 8},
    {-1, L"static", L"H", 0x50020000, 0, 120, 73, 10, 8},
    {-1, L"static", L"S", 0x50020000, 0, 120, 85, 10, 8},
    {-1, L"static", L"B", 0x50020000, 0, 120, 97, 10, 8},
    {3000, L"edit", L"", 0x50812080, 0, 130, 35, 24, 11},
    {3001, L"edit", L"", 0x50812080, 0, 130, 47, 24, 11},
    {3002, L"edit", L"", 0x50812080, 0, 130, 59, 24, 11},
    {3003, L"edit", L"", 0x50812080, 0, 130, 73, 24, 11},
    {3004, L"edit", L"", 0x50812080, 0, 130, 85, 24, 11},
    {3005, L"edit", L"", 0x50812080, 0, 130, 97, 24, 11},
    {3006, L"msctls_trackbar32", L"", 0x50000014, 0, 154, 35, 120, 11},
    {3007, L"msctls_trackbar32", L"", 0x50000014, 0, 154, 47, 120, 11},
    {3008, L"msctls_trackbar32", L"", 0x50000014, 0, 154, 59, 120, 11},
    {3009, L"msctls_trackbar32", L"", 0x50000014, 0, 154, 73, 120, 11},
    {3010, L"msctls_trackbar32", L"", 0x50000014, 0, 154, 85, 120, 11},
    {3011, L"msctls_trackbar32", L"", 0x50000014, 0, 154, 97, 120, 11},
    {3012, L"button", L"", 0x5000000b, WS_EX_STATICEDGE, 120, 15, 150, 16},
    {-1, L"static", L"Display", 0x50020002, 0, 15, 15, 50, 8},
    {-1, L"static", L"Spectrum Max", 0x50020002, 0, 15, 27, 50, 8},
    {3020, L"button", L"", 0x5001000b, WS_EX_STATICEDGE, 67, 15, 30, 10},
    {3021, L"button", L"", 0x5001000b, WS_EX_STATICEDGE, 67, 27, 30, 10},
    {-1, L"button", L"Window", 0x50000007, 0, 5, 120, 125, 47},
    {-1, L"static", L"Frame style", 0x50020002, 0, 15, 135, 45, 8},
    {40015, L"combobox", L"", 0x50210002, 0, 65, 132, 50, 50},
    {-1, L"static", L"Spectrum Tick", 0x50020002, 0, 15, 150, 45, 8},
    {40016, L"button", L"", 0x50010003, 0, 65, 150, 30, 10},
    {IDOK, L"button", L"Close", 0x50010001, 0, 205, 141, 75, 14},
};
// Checked against the item count in the template's header and against the number of children
// created.
constexpr size_t control_count = sizeof(expected_controls) / sizeof(expected_controls[0]);

// Reads the extended dialog template (DLGTEMPLATEEX and its DLGITEMTEMPLATEEX items).
class template_reader {
public:
    // Only borrows the data. Each read moves the position on, so the calls must follow the order
    // of the stored fields exactly.
    explicit template_reader(const void* data) : at_(static_cast<const uint8_t*>(data)) {}

    // Copied with memcpy because a field need not lie at an address that suits its type.
    uint16_t word() { uint16_t v; memcpy(&v, at_, 2); at_ += 2; return v; }
    uint32_t dword() { uint32_t v; memcpy(&v, at_, 4); at_ += 4; return v; }
    // Coordinates are signed 16-bit values: a stored 0xFFFF would be -1, not 65535.
    int16_t coordinate() { return static_cast<int16_t>(word()); }
    uint8_t byte() { return *at_++; }
    std::wstring text() {
        // The loop also consumes the terminating zero, so the position ends up on the next field.
        // An empty string is that zero alone and moves it by two bytes.
        std::wstring s;
        while (uint16_t c = word()) s += static_cast<wchar_t>(c);
        return s;
    }
    // A name field as stored: an ordinal (0xFFFF, then the number) as "#<number>", a string
    // as itself in double quotes, case as stored.
    std::wstring name_or_ordinal() {
        // Looks at the first word without moving on, since in a string it is already the first
        // character, which text() has to read itself.
        uint16_t first;
        memcpy(&first, at_, 2);
        if (first != 0xFFFF) return L"\"" + text() + L"\"";
        // Skips the 0xFFFF marker, so the next word is the number: 0xFFFF, 0x0080 gives "#128".
        word();
        return L"#" + std::to_wstring(word());
    }
    // Padding is counted from the start of the template and not from the address itself: offset 50
    // moves on to 52, and 52 stays.
    void align_dword(const void* base) {
        while ((at_ - static_cast<const uint8_t*>(base)) % 4) ++at_;
    }

private:
    const uint8_t* at_;
};

// Resource compilers store the predefined control classes as their ordinals, every other
// class as its name.
std::wstring stored_class(const std::wstring& name) {
    // Holds just the predefined classes that occur in the table above. A row with another one,
    // such as a list box, would need its ordinal added here.
    const std::pair<const wchar_t*, int> ordinals[] = {{L"button", 0x80}, {L"edit", 0x81}, {L"static", 0x82}, {L"combobox", 0x85}};
    for (const auto& [predefined, ordinal] : ordinals)
        if (name == predefined) return L"#" + std::to_wstring(ordinal);
    // The quotes match those of name_or_ordinal, so a class stored by name can never compare equal
    // to one stored by number.
    return L"\"" + name + L"\"";
}

// Windows reports its own class names with capitals, such as "Button", while the table has them in
// lower case.
std::wstring lower(std::wstring s) {
    for (auto& c : s) c = static_cast<wchar_t>(towlower(c));
    return s;
}

// Does nothing but accept the default focus, so what the creation test measures comes from the
// template, the dialog manager and the controls, not from the settings dialog's code.
INT_PTR CALLBACK bare_dialog_proc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

class TemplateTest : public ::testing::Test {
protected:
    // Without the trackbar class, the dialog manager could not create the six trackbars, and the
    // dialog as a whole would fail.
    static void SetUpTestSuite() { register_common_controls(); }
    // A fatal failure in SetUp keeps the test body from running, so the bodies can use the module
    // without checking it again.
    void SetUp() override { ASSERT_NE(component_module(), nullptr) << "foo_uie_vis_nelk.dll beside the test"; }
};
}  // namespace

TEST_F(TemplateTest, ResourceBytesFollowTheTable) {
    // Type 5 is RT_DIALOG.
    HRSRC found = FindResourceW(component_module(), MAKEINTRESOURCEW(IDD_SETTINGS_DIALOG), MAKEINTRESOURCEW(5));
    ASSERT_NE(found, nullptr);
    // The pointer is into the loaded module and needs no release; it stays valid as long as the
    // module is loaded.
    const void* base = LockResource(LoadResource(component_module(), found));
    template_reader in(base);

    EXPECT_EQ(in.word(), 1);       // dlgVer: the extended form
    EXPECT_EQ(in.word(), 0xFFFF);  // signature
    EXPECT_EQ(in.dword(), 0u);     // help id
    EXPECT_EQ(in.dword(), 0x80u);  // WS_EX_TOOLWINDOW
    EXPECT_EQ(in.dword(), 0x80c800c8u);
    // Fatal, unlike the checks around it: with another count, the loop over the items would read
    // something other than the rows describe.
    ASSERT_EQ(in.word(), control_count);
    EXPECT_EQ(in.coordinate(), 0);
    EXPECT_EQ(in.coordinate(), 0);
    EXPECT_EQ(in.coordinate(), 285);
    EXPECT_EQ(in.coordinate(), 174);
    // A pair of quotes with nothing between them is an empty string, which a stored ordinal could
    // not give.
    EXPECT_EQ(in.name_or_ordinal(), L"\"\"");  // no menu
    EXPECT_EQ(in.name_or_ordinal(), L"\"\"");  // no class
    EXPECT_EQ(in.text(), L"Nelk Spectrum Configuration");
    // The font fields follow only because the style checked above includes DS_SETFONT (0x40);
    // without that bit the items would come straight after the title.
    EXPECT_EQ(in.word(), 8);  // points
    EXPECT_EQ(in.word(), 0);  // weight
    EXPECT_EQ(in.byte(), 0);  // italic
    EXPECT_EQ(in.byte(), 0);  // character set
    EXPECT_EQ(in.text(), L"tahoma");

    for (const control_row& want : expected_controls) {
        // The loop variable is a reference into the array, so the subtraction gives the row's
        // index.
        SCOPED_TRACE(testing::Message() << "control " << (&want - expected_controls));
        // Each item starts on a 4-byte boundary, and the strings before it can end off one.
        in.align_dword(base);
        // In the extended form an item has its help id first, then the extended style, then the
        // style.
        EXPECT_EQ(in.dword(), 0u);  // help id
        EXPECT_EQ(in.dword(), want.ex_style);
        EXPECT_EQ(in.dword(), want.style);
        EXPECT_EQ(in.coordinate(), want.x);
        EXPECT_EQ(in.coordinate(), want.y);
        EXPECT_EQ(in.coordinate(), want.cx);
        EXPECT_EQ(in.coordinate(), want.cy);
        // The id takes 32 bits here, and the cast turns a stored 0xFFFFFFFF back into the table's
        // -1.
        EXPECT_EQ(static_cast<int32_t>(in.dword()), want.id);
        EXPECT_EQ(in.name_or_ordinal(), stored_class(want.class_name));
        EXPECT_EQ(in.name_or_ordinal(), L"\"" + std::wstring(want.caption) + L"\"");
        // This word has to be read even though it is zero, or the next item would start too early.
        // Zero also means that no extra bytes follow.
        EXPECT_EQ(in.word(), 0);  // no creation data
    }
}

TEST_F(TemplateTest, DialogAndControlsAsCreated) {
    HWND dialog = CreateDialogParamW(component_module(), MAKEINTRESOURCEW(IDD_SETTINGS_DIALOG), nullptr,
                                     bare_dialog_proc, 0);
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(IsWindowVisible(dialog));  // created hidden
    wchar_t caption[64] = {};
    GetWindowTextW(dialog, caption, 64);
    EXPECT_STREQ(caption, L"Nelk Spectrum Configuration");
    const DWORD window_bits = WS_POPUP | WS_CAPTION | WS_SYSMENU;
    // WS_VISIBLE is in the mask but not in the expected value, so the check fails if the dialog
    // was created visible.
    EXPECT_EQ(DWORD(GetWindowLongW(dialog, GWL_STYLE)) & (window_bits | WS_VISIBLE), window_bits);
    EXPECT_TRUE(GetWindowLongW(dialog, GWL_EXSTYLE) & WS_EX_TOOLWINDOW);

    RECT client_size = {0, 0, 285, 174};
    // The size in pixels depends on the dialog's font, so it is worked out from the 285 by 174
    // units and not written down as a number.
    MapDialogRect(dialog, &client_size);
    RECT client;
    GetClientRect(dialog, &client);
    EXPECT_EQ(client.right, client_size.right);
    EXPECT_EQ(client.bottom, client_size.bottom);

    // Children come in template order.
    size_t index = 0;
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT), ++index) {
        // Stops before a surplus child would index past the table; a missing one is caught by the
        // count after the loop.
        ASSERT_LT(index, control_count);
        const control_row& want = expected_controls[index];
        SCOPED_TRACE(testing::Message() << "control " << index << " id " << want.id);
        // Several controls share -1, and GetDlgItem would return the first of them for every such
        // row.
        if (want.id != -1) {
            EXPECT_EQ(GetDlgItem(dialog, want.id), child);
        }
        EXPECT_EQ(GetDlgCtrlID(child), want.id);

        wchar_t class_name[64] = {};
        GetClassNameW(child, class_name, 64);
        EXPECT_EQ(lower(class_name), want.class_name);
        // As the dialog manager and the controls make them: an edit box's border becomes a
        // client edge, and a combo box hands its scroll bar to its list.
        DWORD style = want.style, ex_style = want.ex_style;
        // The comma makes both changes depend on the one condition.
        if (lower(class_name) == L"edit") style &= ~WS_BORDER, ex_style |= WS_EX_CLIENTEDGE;
        if (lower(class_name) == L"combobox") style &= ~WS_VSCROLL;
        EXPECT_EQ(DWORD(GetWindowLongW(child, GWL_STYLE)), style);
        // WS_EX_NOPARENTNOTIFY is left out of the comparison, since the table does not list it and
        // creation may add it.
        EXPECT_EQ(DWORD(GetWindowLongW(child, GWL_EXSTYLE)) & ~WS_EX_NOPARENTNOTIFY, ex_style);

        // Each of x, y, width and height is mapped on its own, as the dialog manager does.
        RECT want_units = {want.x, want.y, want.cx, want.cy};
        // Here right and bottom hold the width and height, not edges. Mapping the edges and
        // subtracting could be a pixel off, because each value is rounded: with a base width of 6,
        // x 5 and width 275 map to 7.5 and 412.5 before rounding, but the edge 280 to exactly 420.
        MapDialogRect(dialog, &want_units);
        RECT got;
        GetWindowRect(child, &got);
        // Treats the rectangle as two points and turns screen coordinates into the dialog's client
        // coordinates, in which the template positions its controls.
        MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&got), 2);
        EXPECT_EQ(got.left, want_units.left);
        EXPECT_EQ(got.top, want_units.top);
        EXPECT_EQ(got.right - got.left, want_units.right);
        // A combo box's template height is that of its dropped-down list.
        if (want.id != IDC_FRAME_STYLE) {
            EXPECT_EQ(got.bottom - got.top, want_units.bottom);
        }
    }
    // The loop ends early without complaint if children are missing, so the total is checked here.
    EXPECT_EQ(index, control_count);
    DestroyWindow(dialog);
}
