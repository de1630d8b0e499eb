// The settings dialog from the keyboard, in the built component reached as the player reaches
// it, under two message loops: the player's kind, which never calls IsDialogMessage (and looks
// at each message before it takes it), and the preview's, which routes the dialogs' messages
// through IsDialogMessage itself. In both, each key acts once; keys for the host's own window
// reach it as they would with no dialog open, and a message hook of the host's own still sees
// every message.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "dialog/dialog_ids.h"
#include "standins/byte_streams.h"
#include "standins/component_loader.h"
#include "standins/framework_objects.h"
#include "standins/message_pump.h"
#include "standins/panel_frame.h"
#include "standins/scripted_player.h"
#include "tests/dialog/dialog_harness.h"
#include "tests/support/import_patch.h"

namespace {
enum class host_loop { player, preview };

bool is_settings_dialog(HWND window) {
    wchar_t caption[64] = {};
    GetWindowTextW(window, caption, 64);
    return std::wstring(caption) == L"Nelk Spectrum Configuration";
}

// Keyboard messages for a settings dialog's windows that GetMessage gave the player's kind of
// loop. The dialog takes each of them before the loop sees it, and the loop gets WM_NULL in
// its place: none must come back for the loop to translate and dispatch again.
std::atomic<int> dialog_keys_given_to_loop{0};

// Runs every queued message through the loop, until the queue is empty.
void run_loop(host_loop loop) {
    if (loop == host_loop::preview) {
        // WM_QUIT is taken only when no posted message is left, so everything queued (and
        // whatever that posts) runs first.
        PostQuitMessage(0);
        run_message_loop();
        return;
    }
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE)) {
        if (GetMessageW(&message, nullptr, 0, 0) <= 0) break;
        if (message.message >= WM_KEYFIRST && message.message <= WM_KEYLAST && message.hwnd &&
            is_settings_dialog(GetAncestor(message.hwnd, GA_ROOT)))
            ++dialog_keys_given_to_loop;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

// A key pressed and released on `window`, as the keyboard would queue them.
void post_key(HWND window, UINT key) {
    const LPARAM scan = LPARAM(MapVirtualKeyW(key, 0)) << 16;
    PostMessageW(window, WM_KEYDOWN, key, scan | 1);
    PostMessageW(window, WM_KEYUP, key, scan | 1 | LPARAM(0xC0000000u));
}

// Shift held (as the thread's keyboard state) while `body` runs.
template <class Body>
void with_shift(Body body) {
    BYTE keys[256];
    GetKeyboardState(keys);
    BYTE held[256];
    std::copy(keys, keys + 256, held);
    held[VK_SHIFT] = held[VK_LSHIFT] = 0x80;
    SetKeyboardState(held);
    body();
    SetKeyboardState(keys);
}

struct key_message {
    UINT message;
    WPARAM wparam;
    LPARAM lparam;
    bool operator==(const key_message& other) const {
        return message == other.message && wparam == other.wparam && lparam == other.lparam;
    }
};

std::ostream& operator<<(std::ostream& out, const key_message& m) {
    return out << "{" << std::hex << m.message << ", " << m.wparam << ", " << m.lparam << std::dec << "}";
}

// The host's own top-level window: it keeps every keyboard message it is given.
class host_window {
public:
    host_window() {
        static const wchar_t* name = [] {
            WNDCLASSW window_class = {};
            window_class.lpfnWndProc = procedure;
            window_class.hInstance = GetModuleHandleW(nullptr);
            window_class.lpszClassName = L"nelk_test_key_host";
            RegisterClassW(&window_class);
            return window_class.lpszClassName;
        }();
        handle = CreateWindowExW(0, name, L"host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 420, 0, 200, 100, nullptr,
                                 nullptr, GetModuleHandleW(nullptr), this);
    }
    ~host_window() { DestroyWindow(handle); }
    host_window(const host_window&) = delete;
    host_window& operator=(const host_window&) = delete;

    HWND handle = nullptr;
    std::vector<key_message> keys;

private:
    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
        if (message == WM_NCCREATE)
            SetWindowLongPtrW(window, GWLP_USERDATA,
                              reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams));
        auto* self = reinterpret_cast<host_window*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (self && message >= WM_KEYFIRST && message <= WM_KEYLAST) self->keys.push_back({message, wparam, lparam});
        return DefWindowProcW(window, message, wparam, lparam);
    }
};

BOOL CALLBACK collect_settings_dialog(HWND window, LPARAM found) {
    if (is_settings_dialog(window)) reinterpret_cast<std::vector<HWND>*>(found)->push_back(window);
    return TRUE;
}

std::vector<HWND> settings_dialogs() {
    std::vector<HWND> found;
    EnumThreadWindows(GetCurrentThreadId(), collect_settings_dialog, reinterpret_cast<LPARAM>(&found));
    return found;
}

// The control identifier of the focused window, counting the edit field of the combo box as
// the combo box; 0 when the focus is outside `dialog`.
int focused_id(HWND dialog) {
    HWND focus = GetFocus();
    if (!focus || !IsChild(dialog, focus)) return 0;
    if (GetParent(focus) != dialog) focus = GetParent(focus);
    return GetDlgCtrlID(focus);
}

// Makes `window` the active window, as a click on it would, and answers where the keyboard is.
HWND activate(HWND window) {
    SetForegroundWindow(window);
    SetActiveWindow(window);
    return GetFocus();
}

// The template's tab stops, in its order.
const std::vector<int> tab_stops = {IDC_EDIT_RED,       IDC_EDIT_GREEN,      IDC_EDIT_BLUE,       IDC_EDIT_HUE,
                                    IDC_EDIT_SATURATION, IDC_EDIT_BRIGHTNESS, IDC_SWATCH_FIRST,    IDC_SWATCH_FIRST + 1,
                                    IDC_FRAME_STYLE,     IDC_SHOW_TICKS,      IDOK};

// The component as the player loads it, with one panel in a visible frame window.
class DialogKeysTest : public ::testing::TestWithParam<host_loop> {
protected:
    static void SetUpTestSuite() { register_common_controls(); }

    void SetUp() override {
        ASSERT_TRUE(component.loaded());
        panel = component.create_panel();
        ASSERT_TRUE(panel);
        panel_window = panel->create_or_move_window(frame.handle, panel_host_ref, {0, 0, 160, 60});
        ASSERT_NE(panel_window, nullptr);
        ShowWindow(panel_window, SW_SHOW);
        run();
        dialog_keys_given_to_loop = 0;
    }
    void TearDown() override {
        EXPECT_EQ(dialog_keys_given_to_loop, 0) << "keyboard messages the dialog took, given to the loop as well";
        if (panel) panel->destroy_window();
        panel.reset();
        pump_pending_messages();
    }

    void run() { run_loop(GetParam()); }

    // "Configure..." from the panel's menu: the new dialog, shown.
    HWND configure() {
        const std::vector<HWND> before = settings_dialogs();
        kept_menu menu;
        panel->add_menu_items(menu);
        if (menu.nodes.size() != 1) return nullptr;
        menu.nodes[0]->execute();
        run();
        for (HWND dialog : settings_dialogs())
            if (std::find(before.begin(), before.end(), dialog) == before.end()) return dialog;
        return nullptr;
    }

    // A key typed where the keyboard is, through the loop.
    void type_key(UINT key) {
        post_key(GetFocus(), key);
        run();
    }

    // The host window's messages for a few keys, which must be what the loop gives it with no
    // dialog open.
    std::vector<key_message> host_keys() {
        host.keys.clear();
        EXPECT_EQ(activate(host.handle), host.handle);
        for (UINT key : {UINT(VK_TAB), UINT(VK_RETURN), UINT(VK_ESCAPE), UINT('K'), UINT(VK_RIGHT)}) post_key(host.handle, key);
        run();
        return host.keys;
    }

    uint32_t stored_display_color() {
        byte_writer block;
        never_abort abort;
        panel->write_settings(block, abort);
        return block.bytes.size() >= 12 ? block.bytes[8] | block.bytes[9] << 8 | block.bytes[10] << 16 : 0xFFFFFFFFu;
    }

    scripted_player player;
    component_loader component{component_path_beside_program(), &player.registry};
    top_window frame{true, 400, 200};
    host_window host;
    counted_ptr<panel_host> panel_host_ref = recording_panel_host::make();
    counted_ptr<panel_interface> panel;
    HWND panel_window = nullptr;
};

// What the component asks of user32 for its hooks, recorded. Each hook it installs is wrapped
// in one that counts its calls, so that a hook left behind would be seen.
namespace recorded_hooks {
struct installation {
    int kind;
    DWORD thread;
    HHOOK hook;
};
std::vector<installation> installed;
std::vector<HHOOK> removed;
std::atomic<int> calls{0};
HOOKPROC component_procedure = nullptr;

LRESULT CALLBACK counting_procedure(int code, WPARAM wparam, LPARAM lparam) {
    ++calls;
    return component_procedure(code, wparam, lparam);
}

HHOOK WINAPI set_hook(int kind, HOOKPROC procedure, HINSTANCE module, DWORD thread) {
    component_procedure = procedure;
    HHOOK hook = SetWindowsHookExW(kind, counting_procedure, module, thread);
    installed.push_back({kind, thread, hook});
    return hook;
}

BOOL WINAPI unhook(HHOOK hook) {
    removed.push_back(hook);
    return UnhookWindowsHookEx(hook);
}

// Records the component's calls for as long as it lives.
class recording {
public:
    explicit recording(HMODULE component)
        : set_(component, "user32.dll", "SetWindowsHookExW", reinterpret_cast<void*>(set_hook)),
          unhook_(component, "user32.dll", "UnhookWindowsHookEx", reinterpret_cast<void*>(unhook)) {
        installed.clear();
        removed.clear();
        calls = 0;
    }
    bool active() const { return set_.active() && unhook_.active(); }

private:
    import_patch set_, unhook_;
};
}  // namespace recorded_hooks

std::string loop_name(const ::testing::TestParamInfo<host_loop>& info) {
    return info.param == host_loop::player ? "PlayersLoop" : "PreviewsLoop";
}
}  // namespace

TEST_P(DialogKeysTest, TabAndShiftTabFollowTheTemplateInTwoDialogsWithTheHostsKeysBetween) {
    const std::vector<key_message> untouched = host_keys();
    ASSERT_FALSE(untouched.empty());
    EXPECT_EQ(untouched.front(), (key_message{WM_KEYDOWN, VK_TAB, LPARAM(MapVirtualKeyW(VK_TAB, 0)) << 16 | 1}));

    HWND first = configure();
    HWND second = configure();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_NE(first, second);
    EXPECT_EQ(focused_id(second), IDC_EDIT_RED) << "the first tab stop has the keyboard at opening";

    const size_t stops = tab_stops.size();
    for (size_t i = 1; i <= stops; ++i) {
        SCOPED_TRACE(i);
        activate(first);
        type_key(VK_TAB);
        EXPECT_EQ(focused_id(first), tab_stops[i % stops]) << "Tab in the first dialog";

        EXPECT_EQ(host_keys(), untouched) << "keys of the host's window between";

        activate(second);
        with_shift([&] { type_key(VK_TAB); });
        EXPECT_EQ(focused_id(second), tab_stops[(stops - i) % stops]) << "Shift+Tab in the second dialog";
    }
    EXPECT_TRUE(IsWindow(first));
    EXPECT_TRUE(IsWindow(second));
}

TEST_P(DialogKeysTest, TypingIntoABoxEnterPressesCloseEscCloses) {
    HWND first = configure();
    HWND second = configure();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);

    ASSERT_EQ(GetDlgCtrlID(activate(first)), IDC_EDIT_RED);
    SendMessageW(GetFocus(), EM_SETSEL, 0, -1);
    type_key('7');
    EXPECT_EQ(control_text(first, IDC_EDIT_RED), L"7") << "one character for one key";
    EXPECT_EQ(stored_display_color(), 0x000007u);

    EXPECT_EQ(GetDlgCtrlID(activate(second)), IDC_EDIT_RED);
    type_key(VK_TAB);
    EXPECT_EQ(focused_id(second), IDC_EDIT_GREEN);
    type_key(VK_ESCAPE);
    EXPECT_FALSE(IsWindow(second)) << "Esc closes";
    EXPECT_TRUE(IsWindow(first));

    activate(first);
    type_key(VK_RETURN);
    EXPECT_FALSE(IsWindow(first)) << "Enter presses Close";
    EXPECT_EQ(stored_display_color(), 0x000007u) << "closing keeps the change";
}

TEST_P(DialogKeysTest, EscWithTheFrameStylesListOpenClosesTheListAlone) {
    HWND dialog = configure();
    ASSERT_NE(dialog, nullptr);
    activate(dialog);
    HWND combo = GetDlgItem(dialog, IDC_FRAME_STYLE);
    SetFocus(combo);
    SendMessageW(combo, CB_SHOWDROPDOWN, TRUE, 0);
    ASSERT_TRUE(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0));
    type_key(VK_ESCAPE);
    EXPECT_FALSE(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0));
    ASSERT_TRUE(IsWindow(dialog)) << "the first Esc is the list's";
    type_key(VK_ESCAPE);
    EXPECT_FALSE(IsWindow(dialog));
}

TEST_P(DialogKeysTest, AClickedTrackbarMovesWithTheArrows) {
    HWND dialog = configure();
    ASSERT_NE(dialog, nullptr);
    HWND trackbar = GetDlgItem(dialog, IDC_TRACK_RED);
    activate(dialog);
    ASSERT_NE(GetFocus(), trackbar);
    RECT thumb = {};
    SendMessageW(trackbar, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
    const LPARAM at = MAKELPARAM((thumb.left + thumb.right) / 2, (thumb.top + thumb.bottom) / 2);
    PostMessageW(trackbar, WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageW(trackbar, WM_LBUTTONUP, 0, at);
    run();
    ASSERT_EQ(GetFocus(), trackbar) << "a click gives the trackbar the keyboard";

    struct step {
        UINT key;
        int position;
    };
    for (const step& s : {step{VK_RIGHT, 1}, step{VK_RIGHT, 2}, step{VK_LEFT, 1}, step{VK_DOWN, 2}}) {
        type_key(s.key);
        EXPECT_EQ(trackbar_position(dialog, IDC_TRACK_RED), s.position) << "key " << s.key;
    }
    EXPECT_EQ(control_text(dialog, IDC_EDIT_RED), L"2");
    EXPECT_EQ(stored_display_color(), 0x000002u);
    EXPECT_EQ(GetFocus(), trackbar);
}

TEST_P(DialogKeysTest, TheHookComesWithTheFirstDialogAndGoesWithTheLast) {
    namespace rec = recorded_hooks;
    const std::vector<key_message> untouched = host_keys();
    rec::recording recording(static_cast<HMODULE>(component.module()));
    ASSERT_TRUE(recording.active());

    HWND first = configure();
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(rec::installed.size(), 1u);
    EXPECT_EQ(rec::installed[0].kind, WH_GETMESSAGE);
    EXPECT_EQ(rec::installed[0].thread, GetCurrentThreadId());
    ASSERT_NE(rec::installed[0].hook, nullptr);
    HWND second = configure();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(rec::installed.size(), 1u) << "one hook for the thread";

    const int seen = rec::calls;
    EXPECT_EQ(host_keys(), untouched);
    EXPECT_GT(rec::calls, seen) << "the hook sees the thread's messages";

    activate(first);
    type_key(VK_ESCAPE);
    EXPECT_FALSE(IsWindow(first));
    EXPECT_TRUE(rec::removed.empty()) << "a dialog is still open";
    activate(second);
    type_key(VK_ESCAPE);  // the hook goes while it runs
    EXPECT_FALSE(IsWindow(second));
    EXPECT_EQ(rec::removed, (std::vector<HHOOK>{rec::installed[0].hook}));

    const int before = rec::calls;
    EXPECT_EQ(host_keys(), untouched);
    EXPECT_EQ(rec::calls, before) << "no hook is left";

    HWND third = configure();  // a new first dialog
    ASSERT_NE(third, nullptr);
    ASSERT_EQ(rec::installed.size(), 2u);
    SendMessageW(third, WM_SYSCOMMAND, SC_CLOSE, 0);
    run();
    EXPECT_FALSE(IsWindow(third));
    EXPECT_EQ(rec::removed, (std::vector<HHOOK>{rec::installed[0].hook, rec::installed[1].hook}));
}

namespace {
// The host's own WH_GETMESSAGE hook on this thread, installed before any dialog's: every
// message taken off the queue, as it reached the hook.
struct host_message_hook {
    host_message_hook() {
        taken.clear();
        handle = SetWindowsHookExW(WH_GETMESSAGE, procedure, nullptr, GetCurrentThreadId());
    }
    ~host_message_hook() {
        if (handle) UnhookWindowsHookEx(handle);
    }
    host_message_hook(const host_message_hook&) = delete;
    host_message_hook& operator=(const host_message_hook&) = delete;

    // The keyboard and application messages taken for `window`, in order (without the paints
    // and timers the system makes meanwhile).
    static std::vector<key_message> taken_for(HWND window) {
        std::vector<key_message> found;
        for (const MSG& m : taken)
            if (m.hwnd == window && ((m.message >= WM_KEYFIRST && m.message <= WM_KEYLAST) || m.message >= WM_APP ||
                                     m.message == WM_NULL))
                found.push_back({m.message, m.wParam, m.lParam});
        return found;
    }

    HHOOK handle = nullptr;
    static std::vector<MSG> taken;

private:
    static LRESULT CALLBACK procedure(int code, WPARAM removal, LPARAM message) {
        if (code == HC_ACTION && (removal & PM_REMOVE)) taken.push_back(*reinterpret_cast<MSG*>(message));
        return CallNextHookEx(nullptr, code, removal, message);
    }
};
std::vector<MSG> host_message_hook::taken;
}  // namespace

// With a dialog open, the host's own hook still sees every message the loop takes: keys and
// other messages for the dialog's window with the keyboard (the keys as the dialog left them
// after taking them) and for the host's window.
TEST_P(DialogKeysTest, TheHostsOwnMessageHookSeesEveryMessageWithADialogOpen) {
    host_message_hook hook;
    ASSERT_NE(hook.handle, nullptr);
    HWND dialog = configure();
    ASSERT_NE(dialog, nullptr);
    activate(dialog);
    HWND box = GetFocus();
    ASSERT_EQ(GetDlgCtrlID(box), IDC_EDIT_RED);
    activate(host.handle);
    host_message_hook::taken.clear();

    const LPARAM tab_scan = LPARAM(MapVirtualKeyW(VK_TAB, 0)) << 16;
    const LPARAM k_scan = LPARAM(MapVirtualKeyW('K', 0)) << 16;
    post_key(box, VK_TAB);
    PostMessageW(box, WM_APP + 1, 11, 12);
    post_key(host.handle, 'K');
    PostMessageW(host.handle, WM_APP + 2, 21, 22);
    run();

    const std::vector<key_message> for_box = host_message_hook::taken_for(box);
    ASSERT_EQ(for_box.size(), 3u) << "Tab down and up, then the other message: " << ::testing::PrintToString(for_box);
    for (size_t i = 0; i < 2; ++i) {
        const key_message& key = for_box[i];
        const bool as_posted = key == key_message{i == 0 ? UINT(WM_KEYDOWN) : UINT(WM_KEYUP), VK_TAB,
                                                  i == 0 ? tab_scan | 1 : tab_scan | 1 | LPARAM(0xC0000000u)};
        EXPECT_TRUE(as_posted || key == (key_message{WM_NULL, 0, 0})) << key;
    }
    EXPECT_EQ(for_box[2], (key_message{WM_APP + 1, 11, 12}));

    std::vector<key_message> for_host = host_message_hook::taken_for(host.handle);
    for_host.erase(std::remove_if(for_host.begin(), for_host.end(), [](const key_message& m) { return m.message == WM_CHAR; }),
                   for_host.end());
    EXPECT_EQ(for_host, (std::vector<key_message>{{WM_KEYDOWN, 'K', k_scan | 1},
                                                  {WM_KEYUP, 'K', k_scan | 1 | LPARAM(0xC0000000u)},
                                                  {WM_APP + 2, 21, 22}}));
    SendMessageW(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
    run();
}

namespace {
// A panel of its own, in a frame of its own, on a second user-interface thread: "Configure...",
// Tab through the player's kind of loop, then Esc.
struct second_thread {
    const component_loader* component;
    DWORD id = 0;
    int focus_after_tab = 0;
    bool closed_by_esc = false;

    static DWORD WINAPI run(void* self_address) {
        auto* self = static_cast<second_thread*>(self_address);
        self->id = GetCurrentThreadId();
        counted_ptr<panel_interface> panel = self->component->create_panel();
        if (!panel) return 1;
        top_window frame(true, 300, 150);
        counted_ptr<panel_host> host = recording_panel_host::make();
        if (!panel->create_or_move_window(frame.handle, host, {0, 0, 100, 40})) return 1;
        kept_menu menu;
        panel->add_menu_items(menu);
        if (menu.nodes.size() == 1) {
            menu.nodes[0]->execute();
            run_loop(host_loop::player);
            const std::vector<HWND> dialogs = settings_dialogs();
            if (dialogs.size() == 1) {
                activate(dialogs[0]);
                post_key(GetFocus(), VK_TAB);
                run_loop(host_loop::player);
                self->focus_after_tab = focused_id(dialogs[0]);
                post_key(GetFocus(), VK_ESCAPE);
                run_loop(host_loop::player);
                self->closed_by_esc = !IsWindow(dialogs[0]);
            }
        }
        menu.nodes.clear();
        panel->destroy_window();
        return 0;
    }
};
}  // namespace

TEST_P(DialogKeysTest, DialogsOnTwoThreadsHaveAHookEach) {
    namespace rec = recorded_hooks;
    rec::recording recording(static_cast<HMODULE>(component.module()));
    ASSERT_TRUE(recording.active());
    HWND dialog = configure();
    ASSERT_NE(dialog, nullptr);
    ASSERT_EQ(rec::installed.size(), 1u);

    second_thread other{&component};
    HANDLE thread = CreateThread(nullptr, 0, second_thread::run, &other, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    // This thread's messages keep running meanwhile: a change of activation may wait on them.
    while (MsgWaitForMultipleObjects(1, &thread, FALSE, INFINITE, QS_ALLINPUT) != WAIT_OBJECT_0) run();
    DWORD exit_code = 1;
    GetExitCodeThread(thread, &exit_code);
    CloseHandle(thread);
    ASSERT_EQ(exit_code, 0u);

    EXPECT_EQ(other.focus_after_tab, IDC_EDIT_GREEN);
    EXPECT_TRUE(other.closed_by_esc);
    ASSERT_EQ(rec::installed.size(), 2u);
    EXPECT_EQ(rec::installed[0].thread, GetCurrentThreadId());
    EXPECT_EQ(rec::installed[1].thread, other.id);
    EXPECT_EQ(rec::removed, (std::vector<HHOOK>{rec::installed[1].hook})) << "the second thread's went with its dialog";

    EXPECT_EQ(GetDlgCtrlID(activate(dialog)), IDC_EDIT_RED);
    type_key(VK_TAB);
    EXPECT_EQ(focused_id(dialog), IDC_EDIT_GREEN) << "this thread's hook still routes";
    type_key(VK_ESCAPE);
    EXPECT_FALSE(IsWindow(dialog));
    EXPECT_EQ(rec::removed, (std::vector<HHOOK>{rec::installed[1].hook, rec::installed[0].hook}));
}

INSTANTIATE_TEST_SUITE_P(Loops, DialogKeysTest, ::testing::Values(host_loop::player, host_loop::preview), loop_name);
